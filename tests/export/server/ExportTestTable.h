#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"
#include "kit/CoopThread.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// A fresh user table of n rows and settings as start-up leaves them, for the users export's tests.
namespace exporttest {

inline void freshTable(int n)
{
    Module1::init();
    UsersModule::init();
    Module1::vchr9 = QStringLiteral("\t");
    Module1::vchr10 = QStringLiteral("\n");
    Module1::vchr13 = QStringLiteral("\r");
    Module1::ReadSourceText();
    Module1::RedimReset();
    Module1::RedimImport(n);
    Module1::numofusers = n;
    for (int row = 0; row <= n; ++row)
        UsersModule::passwordtype[row] = QStringLiteral("ClearText");
}

// A row with a formulated user name and short name, as the preparation leaves it.
inline void setAccount(int row, const QString& userName, const QString& shortName, const QStringList& groups = {})
{
    UsersModule::username[row] = userName;
    UsersModule::ASIPShort[row] = shortName;
    Module1::Users[row]->Groups = groups;
    UsersModule::ASIPGroupI[row] = groups.value(0);
}

// A second worker that presses Stop once the progress bar has reached the given tenth of the rows, so that a
// worker run on the main context stops before the row after it. Every yield switches while it lives.
inline std::unique_ptr<kit::Thread> stopAtTenth(int tenth)
{
    kit::setTimeSliceMs(0);
    Module1::progress.val = 0;
    auto stopper = std::make_unique<kit::Thread>([tenth] {
        while (Module1::progress.val < tenth)
            kit::YieldToNextThread();
        Module1::cncld = true;
    });
    stopper->Start();
    Module1::cncld = false;
    return stopper;
}

// The lines of a file that ends every line with a line feed.
inline QList<QByteArray> lines(const QByteArray& file)
{
    QList<QByteArray> l = file.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace exporttest
