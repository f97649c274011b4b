#pragma once

// What the tests of the computers export and the direct sends share: a fresh table of computers, the records of a
// directory import file read by the directory's own reader, and a stand-in dsimport that records how it was run.

#include "../server/ExportTestTable.h"
#include "ds/DsImport.h"
#include "kit/Places.h"
#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QMap>
#include <QString>
#include <QStringList>

namespace directtest {

using exporttest::lines;
using exporttest::readFile;

inline void setComputer(int row, const QString& name, const QString& address, const QString& group = {},
                        const QString& keywords = {}, const QString& comment = {})
{
    UsersModule::ComputerName[row] = name;
    UsersModule::EthernetAddress[row] = address;
    UsersModule::ASIPGroupI[row] = group;
    Module1::Users[row]->Groups = group.isEmpty() ? QStringList() : QStringList{group};
    UsersModule::iKeyword[row] = keywords;
    UsersModule::ASIPComment[row] = comment;
}

// Five computers as an import leaves them, with two explicit groups and imported groups in two spellings; the
// golden files five-computers.txt and five-computers-groups.txt hold what the export writes of them.
inline void fiveComputers()
{
    exporttest::freshTable(5);
    setComputer(1, "lab-01", "00:11:22:33:44:55", "Room 5A", "", "Cart 1, left");
    setComputer(2, "lab-02", R"(00\:11:22:33:44:56)", "room 5a", "math,science", R"(has \, one)");
    setComputer(3, "lab:03", "0011.2233.4457", "Library", "", "<igroup> desk");
    setComputer(4, "lab,04", "", "", "", "line1\nline2");
    setComputer(5, "lab-05", "00:11:22:33:44:59", "Room 5A", R"(a\,b)", "afp://server/share");
    UsersModule::MOSXGroups = QStringList{"All Labs", "Library"};
    Module1::DORURExportGroups = true;
}

// The records of a directory import file by record name, each attribute (without its prefix) with its values, as
// the directory reads them; *error holds the reader's complaint when it refuses the file.
using Records = QMap<QString, QMap<QString, QStringList>>;
inline Records recordsOf(const QByteArray& file, QString* error)
{
    ds::ParsedFile parsed;
    ds::FileError fileError;
    if (!ds::parseDirectoryFile(file, &parsed, &fileError)) {
        *error = fileError.text();
        return {};
    }
    error->clear();
    Records records;
    for (qsizetype r = 0; r < parsed.records.size(); ++r) {
        QMap<QString, QStringList> attributes;
        for (const QString& a : parsed.attributes)
            attributes.insert(a.section(u':', 1), parsed.values(r, a));
        records.insert(QString::fromUtf8(parsed.records[r].name), attributes);
    }
    return records;
}

// The records of one type in a node, as the directory's dsexport (the program at dsexportPath) writes them into
// the file out; *error holds why there are none.
inline Records exportedRecords(const QString& dsexportPath, const QString& out, const QString& node,
                               const QString& recordType, QString* error)
{
    QFile::remove(out);
    QProcess p;
    p.start(dsexportPath, {out, node, recordType});
    if (!p.waitForFinished(kTestWaitMs) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return recordsOf(readFile(out), error);
}

// A stand-in for dsimport. Run n leaves in the folder: runN.argv (the arguments, each ended by a NUL), runN.stdin
// (the first line of its standard input), runN.file (a copy of the file it was given), runN.mode and runN.dirmode
// (the permission bits of that file and of its folder), a log "fake-N.log" in $FAKE_LOGS and, last and whole,
// runN.pid, so that a test that stops the tool once it sees the pid finds everything else in place. Then, by
// $FAKE_MODE: "ok" ends with 0, "fail" says it refused and ends with 2, "failfirst" fails run 1 only, "hang" waits
// a minute.
inline const char* FakeImport = R"sh(#!/bin/sh
n=1
while [ -e "$FAKE_DIR/run$n.argv" ]; do n=$((n+1)); done
printf '%s\0' "$@" > "$FAKE_DIR/run$n.argv"
IFS= read -r pw || true
printf '%s' "$pw" > "$FAKE_DIR/run$n.stdin"
cp "$1" "$FAKE_DIR/run$n.file" 2>/dev/null
stat -c '%a' "$1" > "$FAKE_DIR/run$n.mode" 2>/dev/null
stat -c '%a' "$(dirname "$1")" > "$FAKE_DIR/run$n.dirmode" 2>/dev/null
mkdir -p "$FAKE_LOGS"
echo "fake run $n" > "$FAKE_LOGS/fake-$n.log"
echo $$ > "$FAKE_DIR/run$n.pid.part" && mv "$FAKE_DIR/run$n.pid.part" "$FAKE_DIR/run$n.pid"
case "$FAKE_MODE" in
  ok) exit 0 ;;
  fail) echo "dsimport: authentication failed; nothing was imported" >&2; exit 2 ;;
  failfirst) if [ $n -eq 1 ]; then echo "dsimport: 1 of 5 records were refused" >&2; exit 6; fi; exit 0 ;;
  hang) exec sleep 60 ;;
esac
exit 9
)sh";

class FakeTool
{
public:
    // Installs the stand-in into <folder>/tools and points the program's tool folder and log folder there.
    bool install(const QString& folder, const QString& mode)
    {
        m_folder = folder;
        const QString tools = folder + QStringLiteral("/tools");
        if (!QDir().mkpath(tools))
            return false;
        QFile tool(tools + QStringLiteral("/dsimport"));
        if (!tool.open(QIODevice::WriteOnly) || tool.write(FakeImport) < 0)
            return false;
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        kit::places::setOverride(kit::places::Place::ToolFolder, tools);
        kit::places::setOverride(kit::places::Place::ImportExportLogFolder, logs());
        qputenv("FAKE_DIR", folder.toUtf8());
        qputenv("FAKE_LOGS", logs().toUtf8());
        setMode(mode);
        return true;
    }
    void setMode(const QString& mode) { qputenv("FAKE_MODE", mode.toUtf8()); }
    QString logs() const { return m_folder + QStringLiteral("/logs"); }

    int runs() const
    {
        int n = 0;
        while (QFile::exists(path(n + 1, QStringLiteral("argv"))))
            ++n;
        return n;
    }
    QStringList argv(int run) const
    {
        QStringList args = QString::fromUtf8(readFile(path(run, QStringLiteral("argv")))).split(QChar(0));
        args.removeLast();
        return args;
    }
    QByteArray recorded(int run, const QString& what) const { return readFile(path(run, what)).trimmed(); }
    QByteArray stdinLine(int run) const { return readFile(path(run, QStringLiteral("stdin"))); }
    QByteArray file(int run) const { return readFile(path(run, QStringLiteral("file"))); }
    QString path(int run, const QString& what) const
    {
        return QStringLiteral("%1/run%2.%3").arg(m_folder).arg(run).arg(what);
    }

private:
    QString m_folder;
};

// The entries left in a folder, hidden ones included.
inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace directtest
