#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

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

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace exporttest
