#pragma once

#include "TestData.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>

// A fresh module state and user table for the custom text export's tests, and the fixture table they share.
namespace texttest {

inline QString dataPath(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/export/text/") + name;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The lines of a file whose every line ends with ending (one or two characters), without their endings.
inline QList<QByteArray> linesOf(const QByteArray& file, const QByteArray& ending)
{
    QList<QByteArray> lines = file.split(ending.back());
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (ending.size() == 2) {
        for (QByteArray& l : lines)
            l.chop(1);
    }
    return lines;
}

// The module state an import leaves, with a table of n empty rows (the table builder empties the column list).
inline void freshTable(int n)
{
    Module1::init();
    Module1::vchr9 = QStringLiteral("\t");
    Module1::vchr10 = QStringLiteral("\n");
    Module1::vchr13 = QStringLiteral("\r");
    Module1::TextDelim = QStringLiteral(",");
    Module1::UIDStart = 1025;
    Module1::RedimReset();
    Module1::RedimImport(n);
    Module1::numofusers = n;
    Module1::sor.clear();
}

// The table's columns that fixture files may name.
inline QStringList* tableColumn(const QString& name)
{
    using namespace UsersModule;
    static const QHash<QString, QStringList*> columns{
        {"firstname", &firstname},
        {"lastname", &lastname},
        {"fullname", &fullname},
        {"username", &username},
        {"ASIPShort", &ASIPShort},
        {"ipassword", &ipassword},
        {"ASIPComment", &ASIPComment},
        {"iServerURL", &iServerURL},
        {"rtag1", &rtag1},
        {"LDAPorganization", &LDAPorganization},
        {"iKeyword", &iKeyword},
        {"passwordtype", &passwordtype},
    };
    return columns.value(name);
}

// Loads a fixture table: a tab-separated file whose first line names table columns, one row per further line;
// in the cells "\n", "\r", "\t" and "\\" stand for a line feed, a carriage return, a tab and a backslash.
inline bool loadTable(const QString& path)
{
    const QStringList lines = QString::fromUtf8(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    const QStringList names = lines.first().split(u'\t');
    freshTable(int(lines.size()) - 1);
    for (int row = 1; row < lines.size(); ++row) {
        const QStringList cells = lines[row].split(u'\t');
        for (int c = 0; c < names.size(); ++c) {
            QStringList* column = tableColumn(names[c]);
            if (!column)
                return false;
            QString value = cells.value(c);
            value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            value.replace(QLatin1String("\\r"), QLatin1String("\r"));
            value.replace(QLatin1String("\\t"), QLatin1String("\t"));
            value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            (*column)[row] = value;
        }
    }
    return true;
}

// Runs the event loop until the worker has ended (at most ten seconds).
inline void waitForWorker(kit::Thread* worker)
{
    if (!worker || worker->state() == kit::Thread::NotRunning)
        return;
    QEventLoop loop;
    QObject::connect(worker, &kit::Thread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace texttest
