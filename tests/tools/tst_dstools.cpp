// The built dsimport and dsexport programs, run as the accounts program runs them: command lines, the node files
// they keep, the password, the import log and the files they exchange with the program.
#include "TestData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Both folders come from the build as string literals, which is why "/ds" can simply be joined on;
// a build that defines either macro without quotes would not compile.
const QString BinDir = QStringLiteral(KAV_BIN_DIR);
const QString DataDir = QStringLiteral(KAV_TEST_DATA_DIR "/ds");
// Node paths also serve as relative file paths below the data folder, so the leading slash and the
// exact spelling matter to storeFile().
const QString Ldap = QStringLiteral("/LDAPv3/127.0.0.1");
const QString Local = QStringLiteral("/Local/Default");
const QString Users = QStringLiteral("dsRecTypeStandard:Users");

struct Run
{
    // Stays -1 when a tool could not be started, ran too long or crashed. No test expects -1, so
    // such a run fails its status check.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A missing or unreadable file reads as empty. Two missing files therefore compare equal, so a
// test comparing two reads has to know that one of them has content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns each short name into two arguments, as dsexport takes them: "Expire" becomes "-e" followed
// by "dsAttrTypeStandard:Expire".
QStringList excluded(const QStringList& names)
{
    QStringList arguments;
    for (const QString& name : names)
        arguments << QStringLiteral("-e") << QStringLiteral("dsAttrTypeStandard:") + name;
    return arguments;
}

} // namespace

class TestDsTools : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the nodes, settings or logs of another.
    void init();
    void exportsTheProgramReads_data();
    void exportsTheProgramReads();
    void exportImportExportKeepsRecords_data();
    void exportImportExportKeepsRecords();
    void malformedFileLeavesNodeUnchanged_data();
    void malformedFileLeavesNodeUnchanged();
    void password_data();
    void password();
    void passwordFromTerminalWithoutEcho();
    void settingsMadeOnFirstUse();
    void oneLogPerRun();
    void commandLineErrors_data();
    void commandLineErrors();
    void dataFolderLocations();
    void simultaneousImportsKeepBoth();

private:
    QProcessEnvironment environment() const;
    QProcess* start(const QString& tool, const QStringList& arguments, const QProcessEnvironment& env);
    Run run(const QString& tool, const QStringList& arguments, const QByteArray& input = {});
    Run import(const QString& file, const QString& node, const QString& letter = QStringLiteral("O"));
    QByteArray exportNode(const QString& node, const QStringList& options = {});
    QString storeFile(const QString& node) const;
    QStringList logs() const;

    // Holds everything a test writes: home, data folder and exported files. Replacing it in init()
    // deletes the former folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDsTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the home folder is made here. The data folder is left to the tools, so that the tests
    // also cover a first run without one.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("home"))));
}

QProcessEnvironment TestDsTools::environment() const
{
    // The rest of the system environment is kept, and two variables are redirected: HOME decides
    // where logs() finds the import logs, KAVRELUND_DIRECTORY_DATA where storeFile() finds the
    // nodes. Without them a test would touch the real user's files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("KAVRELUND_DIRECTORY_DATA"), m_dir->filePath(QStringLiteral("data")));
    return env;
}

QProcess* TestDsTools::start(const QString& tool, const QStringList& arguments, const QProcessEnvironment& env)
{
    // The test object is the parent, so a process that no caller deletes goes away with it. A
    // caller may still delete it earlier, as run() does, because a QObject then leaves its
    // parent's list.
    auto* process = new QProcess(this);
    process->setProcessEnvironment(env);
    process->start(BinDir + u'/' + tool, arguments);
    return process;
}

Run TestDsTools::run(const QString& tool, const QStringList& arguments, const QByteArray& input)
{
    // Takes the process over from start(), so it is deleted on every return; deleting a QProcess
    // that still runs kills it, which ends a tool that hung.
    std::unique_ptr<QProcess> process(start(tool, arguments, environment()));
    if (!process->waitForStarted(10000))
        return {};
    process->write(input);
    // Ends the tool's standard input once the pending bytes are written. With empty input the tool
    // meets the end of file at once instead of waiting for a password until the timeout.
    process->closeWriteChannel();
    // A crash counts as a failed run too, since the exit code means nothing unless the exit was
    // normal.
    if (!process->waitForFinished(60000) || process->exitStatus() != QProcess::NormalExit)
        return {};
    return Run{process->exitCode(), process->readAllStandardOutput(), process->readAllStandardError()};
}

Run TestDsTools::import(const QString& file, const QString& node, const QString& letter)
{
    // The name and password are the ones the tools put into Directory.ini on first use, so this
    // works only in a data folder without other settings. The letter says what happens to a record
    // that exists already: "O" overwrites it, "N" makes the import fail with status 6.
    return run(QStringLiteral("dsimport"), {file, node, letter, QStringLiteral("--username"), QStringLiteral("admin")},
               "admin\n");
}

QByteArray TestDsTools::exportNode(const QString& node, const QStringList& options)
{
    const QString out = m_dir->filePath(QStringLiteral("export.txt"));
    QFile::remove(out);
    const Run r = run(QStringLiteral("dsexport"), options + QStringList{out, node, Users});
    if (r.status != 0)
        qWarning("dsexport failed: %s", r.err.constData());
    return readAll(out);
}

QString TestDsTools::storeFile(const QString& node) const
{
    return m_dir->filePath(QStringLiteral("data") + node + QStringLiteral(".dsnode"));
}

QStringList TestDsTools::logs() const
{
    QDir dir(m_dir->filePath(QStringLiteral("home/Library/Logs/ImportExport")));
    QStringList paths;
    // Sorted by file name, not by time. The list is empty if no run has logged yet, so callers
    // must know of a run before they take its first or last entry.
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

// The two exports the accounts program runs, with their exact options, into files whose names hold blanks:
// the directory users import of the LDAP node and the server duplicate check of the local node.
void TestDsTools::exportsTheProgramReads_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    // Left out of both exports. The server check adds seven more names, which makes 13 exclusions
    // or 26 arguments.
    const QStringList six{
        "AuthenticationAuthority", "AltSecurityIdentities", "Expire", "Password", "Change", "GeneratedUID"};
    QTest::newRow("directory users import") << Ldap << excluded(six) << "users-export-ldap.txt";
    QTest::newRow("server check") << Local
                                  << excluded(six + QStringList{"FirstName", "UserShell", "PrimaryGroupID", "LastName",
                                                                "NFSHomeDirectory", "HomeDirectory", "EMailAddress"})
                                  << "users-dupcheck-local.txt";
}

void TestDsTools::exportsTheProgramReads()
{
    QFETCH(QString, node);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QCOMPARE(import(DataDir + QStringLiteral("/users.txt"), node).status, 0);
    // The folder has to be there first: dsexport does not make it and ends with status 5 when it
    // is missing.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("Application Support/Kavrelund"))));
    const QString out = m_dir->filePath(QStringLiteral("Application Support/Kavrelund/Kavrelund Import"));
    const Run r = run(QStringLiteral("dsexport"), options + QStringList{out, node, Users});
    QCOMPARE(r.status, 0);
    QCOMPARE(readAll(out), readAll(DataDir + u'/' + expected));
    // The checks read the first fields blindly: they must be the ones each node is known for.
    const QList<QByteArray> lines = readAll(out).split('\n');
    QVERIFY(lines[1].startsWith(node == Local ? "jsmith,john.smith:John Smith:1025:" : "jsmith,john.smith:1025:John "));
}

void TestDsTools::exportImportExportKeepsRecords_data()
{
    // The type has to fit the fixture, because dsexport writes only the records of the type it is
    // given: a wrong pair would compare exports that lack the fixture's records.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("node");
    QTest::newRow("users, LDAP") << "users.txt" << Users << Ldap;
    QTest::newRow("users, local") << "users.txt" << Users << Local;
    QTest::newRow("text export with tabs") << "text-export-tabs.txt" << Users << Ldap;
    QTest::newRow("groups") << "groups.txt"
                            << "dsRecTypeStandard:Groups" << Ldap;
    QTest::newRow("computers") << "computers.txt"
                               << "dsRecTypeStandard:Computers" << Ldap;
    QTest::newRow("computer groups") << "computergroups.txt"
                                     << "dsRecTypeStandard:ComputerGroups" << Local;
}

void TestDsTools::exportImportExportKeepsRecords()
{
    QFETCH(QString, fixture);
    QFETCH(QString, type);
    QFETCH(QString, node);
    QCOMPARE(import(DataDir + u'/' + fixture, node).status, 0);
    const QString first = m_dir->filePath(QStringLiteral("first.txt"));
    const QString second = m_dir->filePath(QStringLiteral("second.txt"));
    QCOMPARE(run(QStringLiteral("dsexport"), {first, node, type}).status, 0);
    // Into an empty node of the same kind, then out again.
    const QString copy = node == Local ? QStringLiteral("/Local/Default") : QStringLiteral("/LDAPv3/copy.example");
    // The local node has a single path here, so it is emptied by deleting its store. The LDAP case
    // needs no deletion, because it copies into a second node that has no store yet.
    if (node == Local)
        QVERIFY(QFile::remove(storeFile(Local)));
    // "N" fails on any name that exists already, so status 0 also shows that the target really was
    // empty.
    QCOMPARE(import(first, copy, QStringLiteral("N")).status, 0);
    QCOMPARE(run(QStringLiteral("dsexport"), {second, copy, type}).status, 0);
    const QByteArray exported = readAll(first);
    QCOMPARE(readAll(second), exported);
    // Equal exports alone would not reveal a record lost on the first import, so the records are
    // counted against the fixture. A line end after a backslash belongs to a value and is taken
    // off: a header and three records, one with such a line end inside, have 5 line ends, less 1,
    // which is 4 on both sides.
    QCOMPARE(exported.count('\n') - exported.count("\\\n"),
             readAll(DataDir + u'/' + fixture).count('\n') - readAll(DataDir + u'/' + fixture).count("\\\n"));
    // Importing the export over the node it came from changes nothing.
    QCOMPARE(import(first, copy, QStringLiteral("O")).status, 0);
    QCOMPARE(run(QStringLiteral("dsexport"), {second, copy, type}).status, 0);
    QCOMPARE(readAll(second), exported);
}

void TestDsTools::malformedFileLeavesNodeUnchanged_data()
{
    QTest::addColumn<QString>("fixture");
    // Text that must appear both in the tool's error output and in its log.
    QTest::addColumn<QString>("where");
    QTest::newRow("record of the wrong width in the middle") << "users-field-count.txt"
                                                             << "line 9:";
    QTest::newRow("broken escape in the middle") << "users-broken-escape.txt"
                                                 << "line 8:";
    QTest::newRow("header count wrong") << "users-header-count.txt"
                                        << "line 1:";
    QTest::newRow("no such file") << "missing.txt"
                                  << "cannot read";
}

void TestDsTools::malformedFileLeavesNodeUnchanged()
{
    QFETCH(QString, fixture);
    QFETCH(QString, where);
    // The node is given groups and users first, so that damage to either kind of record would show
    // in the store.
    QCOMPARE(import(DataDir + QStringLiteral("/groups.txt"), Ldap).status, 0);
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap).status, 0);
    const QByteArray before = readAll(storeFile(Ldap));
    // Needed because readAll() gives nothing for a missing file: without it, the comparison below
    // would also pass if no store existed at all.
    QVERIFY(!before.isEmpty());

    // Overwrite would change the existing jsmith record if anything of the file were applied.
    const Run r = import(DataDir + u'/' + fixture, Ldap, QStringLiteral("O"));
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(where.toUtf8()), r.err.constData());
    QVERIFY(r.err.contains("nothing was imported"));
    QCOMPARE(readAll(storeFile(Ldap)), before);
    // This is the third import of the test, so taking the last log counts on log names that sort
    // in the order of the runs.
    const QByteArray log = readAll(logs().constLast());
    QVERIFY2(log.contains(where.toUtf8()), log.constData());
    QVERIFY(log.contains("Finished with exit status 3"));
    // The store must be the only file listed in its folder, so a half-written copy under another
    // name would fail here.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data/LDAPv3"))).entryList(QDir::Files),
             QStringList{"127.0.0.1.dsnode"});
}

void TestDsTools::password_data()
{
    QTest::addColumn<QStringList>("credentials");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    const QString name = QStringLiteral("diradmin");
    // The blank, semicolon, dollar sign, brackets and quotes would be altered by a shell, or by a
    // settings file read without regard to quoting. The password has to arrive byte for byte by
    // either route.
    const QString secret = QStringLiteral("S3cret pass;$(x)'\"");
    // This row and the next two differ only in how the input ends: a line feed, nothing, or
    // carriage return and line feed. The line end is not part of the password, so each gives
    // status 0.
    QTest::newRow("standard input") << QStringList{"--username", name} << secret.toUtf8() + '\n' << 0;
    QTest::newRow("standard input, no line end") << QStringList{"--username", name} << secret.toUtf8() << 0;
    QTest::newRow("standard input, carriage return") << QStringList{"--username", name} << secret.toUtf8() + "\r\n"
                                                     << 0;
    QTest::newRow("argument") << QStringList{"--username", name, "--password", secret} << QByteArray() << 0;
    // This is the right password cut off at its semicolon, so a tool that read the setting only
    // that far, or compared only the beginning, would wrongly accept it.
    QTest::newRow("wrong password") << QStringList{"--username", name} << QByteArray("S3cret pass\n") << 2;
    QTest::newRow("wrong password argument")
        << QStringList{"--username", name, "--password", "S3cret-guess"} << QByteArray() << 2;
    QTest::newRow("no input") << QStringList{"--username", name} << QByteArray() << 2;
    // "admin" is the name used when no settings exist. Once the settings name another
    // administrator it must be refused, even with the right password.
    QTest::newRow("wrong name") << QStringList{"--username", "admin"} << secret.toUtf8() + '\n' << 2;
    QTest::newRow("empty name") << QStringList{"--username", ""} << secret.toUtf8() + '\n' << 2;
}

// A directory whose administrator was set in its settings file; the password never shows in the log.
void TestDsTools::password()
{
    QFETCH(QStringList, credentials);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
        // The inner block matters: QSettings writes its file at the latest when it is destroyed,
        // and that has to happen before dsimport starts and reads it.
        QSettings settings(m_dir->filePath(QStringLiteral("data/Directory.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Administrator/name"), QStringLiteral("diradmin"));
        settings.setValue(QStringLiteral("Administrator/password"), QStringLiteral("S3cret pass;$(x)'\""));
    }
    const Run r =
        run(QStringLiteral("dsimport"),
            QStringList{DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O")} + credentials, input);
    QCOMPARE(r.status, status);
    // A refused run must not even create an empty store for the node.
    QCOMPARE(QFile::exists(storeFile(Ldap)), status == 0);
    if (status != 0)
        QVERIFY2(r.err.contains("authentication failed"), r.err.constData());
    QCOMPARE(logs().size(), 1);
    // The right password and both wrong ones begin with these characters, so one search covers the
    // rows that succeed and those that fail.
    QVERIFY(!readAll(logs().constFirst()).contains("S3cret"));
}

void TestDsTools::passwordFromTerminalWithoutEcho()
{
    int master = -1;
    int slave = -1;
    // The two ends of the terminal: the test types and listens on the master, the tool gets the
    // slave as its standard input.
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        QSKIP("no pseudo-terminal available");
    QProcess process;
    process.setProcessEnvironment(environment());
    // Runs in the child just before the program is executed and puts the terminal in place of the
    // standard input, so that dsimport finds a terminal there and not a pipe.
    process.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
    process.start(BinDir + QStringLiteral("/dsimport"),
                  {DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O"), QStringLiteral("--username"),
                   QStringLiteral("admin")});
    // The child must have its own copy of the slave before the parent closes its one.
    QVERIFY(process.waitForStarted(10000));
    ::close(slave);
    // The prompt comes on standard error, and waitForReadyRead() watches only the current read
    // channel; on the default channel the loop would miss it.
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // The password may be typed only after the prompt: before that the tool may not have turned
    // the echo off yet, and the terminal would show the password back.
    while (!err.contains("Password:") && process.waitForReadyRead(10000))
        err += process.readAll();
    QVERIFY2(err.contains("Password:"), err.constData());
    QCOMPARE(::write(master, "admin\n", 6), 6);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // What the terminal showed back: the line end at most, never the password.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char echoed[256];
    const ssize_t n = ::read(master, echoed, sizeof echoed);
    ::close(master);
    // The read does not block and gives -1 when there is nothing to read. That must become 0,
    // because QByteArray takes a negative length to mean a text ending in a null byte and would
    // run through the uninitialised buffer.
    QVERIFY(!QByteArray(echoed, qMax<ssize_t>(n, 0)).contains("admin"));
    QVERIFY(QFile::exists(storeFile(Ldap)));
}

void TestDsTools::settingsMadeOnFirstUse()
{
    QCOMPARE(import(DataDir + QStringLiteral("/groups.txt"), Ldap).status, 0);
    const QString path = m_dir->filePath(QStringLiteral("data/Directory.ini"));
    QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Administrator/name")).toString(), QStringLiteral("admin"));
    QCOMPARE(settings.value(QStringLiteral("Administrator/password")).toString(), QStringLiteral("admin"));
    // The bits that must all be clear: masking with them leaves nothing when neither group nor
    // others can read or write. This matters for the settings, which hold the password as plain
    // text, and for the node's store.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QCOMPARE(QFile(path).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(QFile(storeFile(Ldap)).permissions() & others, QFileDevice::Permissions());
}

// Every run leaves a log of its own where the program looks for the newest one.
void TestDsTools::oneLogPerRun()
{
    // Four runs with four outcomes: two records added (0), the same names refused under "N" (6), a
    // malformed file (3) and a command line without a user name (1).
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap).status, 0);
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap, QStringLiteral("N")).status, 6);
    QCOMPARE(import(DataDir + QStringLiteral("/users-field-count.txt"), Ldap).status, 3);
    QCOMPARE(run(QStringLiteral("dsimport"), {DataDir + QStringLiteral("/groups.txt"), Ldap}).status, 1);
    const QStringList files = logs();
    // The runs follow each other closely, so log names that repeated within a short time would
    // overwrite one another and leave fewer than four.
    QCOMPARE(files.size(), 4);

    QList<QByteArray> texts;
    for (const QString& file : files)
        texts.append(readAll(file));
    // Brings the one successful log to the front, as true sorts before false here. The order of
    // the other three stays open, which is why they are searched as one text below.
    std::sort(texts.begin(), texts.end(),
              [](const QByteArray& a, const QByteArray& b) { return a.contains("status 0") > b.contains("status 0"); });
    const QByteArray& added = texts[0];
    QVERIFY2(added.contains("File: " + (DataDir + QStringLiteral("/text-export-tabs.txt")).toUtf8()),
             added.constData());
    QVERIFY(added.contains("Node: /LDAPv3/127.0.0.1"));
    QVERIFY(added.contains("Duplicate handling: O (Overwrite existing record)"));
    QVERIFY(added.contains("Line 2: added \"jsmith\""));
    QVERIFY(added.contains("Line 3: added \"anna\""));
    QVERIFY(added.contains("Records: 2 read; 2 added, 0 overwritten"));
    const QByteArray all = texts[1] + texts[2] + texts[3];
    QVERIFY(all.contains("Line 2: failed \"jsmith\": a record with this name exists already"));
    QVERIFY(all.contains("Finished with exit status 6"));
    QVERIFY(all.contains("line 9: expected 47 fields"));
    QVERIFY(all.contains("Error: --username is missing"));
}

void TestDsTools::commandLineErrors_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QString groups = DataDir + QStringLiteral("/groups.txt");
    // "@" stands for the temporary folder. Qt Test builds this table once, before init() makes the
    // folder for each row, so the path can only be filled in by the test itself.
    const QString out = QStringLiteral("@/out.txt");
    // The statuses tell the causes apart: 1 for a faulty command line, 4 for an unknown node, 5
    // for an output file that cannot be made.
    QTest::newRow("import: no arguments") << "dsimport" << QStringList{} << 1;
    QTest::newRow("import: unknown node")
        << "dsimport" << QStringList{groups, "/NoSuch/Node", "O", "--username", "admin"} << 4;
    QTest::newRow("import: unknown letter") << "dsimport" << QStringList{groups, Ldap, "X", "--username", "admin"} << 1;
    QTest::newRow("import: no user name") << "dsimport" << QStringList{groups, Ldap, "O"} << 1;
    QTest::newRow("import: option without value") << "dsimport" << QStringList{groups, Ldap, "O", "--username"} << 1;
    QTest::newRow("import: unknown option")
        << "dsimport" << QStringList{groups, Ldap, "--force", "--username", "a"} << 1;
    QTest::newRow("export: unknown record type")
        << "dsexport" << QStringList{out, Ldap, "dsRecTypeStandard:Printers"} << 1;
    // One level too many below "/LDAPv3": the right beginning alone must not make a node valid.
    QTest::newRow("export: unknown node") << "dsexport" << QStringList{out, "/LDAPv3/a/b", Users} << 4;
    QTest::newRow("export: too few arguments") << "dsexport" << QStringList{out, Ldap} << 1;
    QTest::newRow("export: -e without attribute") << "dsexport" << QStringList{out, Ldap, Users, "-e"} << 1;
    QTest::newRow("export: folder missing") << "dsexport" << QStringList{"@/none/out.txt", Ldap, Users} << 5;
}

void TestDsTools::commandLineErrors()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("@"), m_dir->path());
    // The password is supplied in every row, so a refusal comes from the arguments and not from a
    // failed login. dsexport gets the same input, which does not change its expected status.
    const Run r = run(tool, arguments, "admin\n");
    QCOMPARE(r.status, status);
    QVERIFY(r.err.startsWith(tool.toUtf8() + ": "));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out.txt"))));
    // Checked for both tools: a faulty import must not create the node, nor may an export that
    // fails.
    QVERIFY(!QFile::exists(storeFile(Ldap)));
}

// Without the override the tools share the user's data folder, which the program's own runs use.
void TestDsTools::dataFolderLocations()
{
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("KAVRELUND_DIRECTORY_DATA"));
    // Points the usual data folder into the temporary one as well, so that the test without the
    // override still stays away from the real user's data.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("xdg")));
    // Goes through start() because run() always sets the override that has just been removed.
    // Nothing is written to the standard input here, so the password is given as an argument.
    std::unique_ptr<QProcess> p(
        start(QStringLiteral("dsimport"),
              {DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O"), QStringLiteral("--username"),
               QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")},
              env));
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("xdg/Kavrelund Directory/LDAPv3/127.0.0.1.dsnode"))));

    // --datadir wins over the environment.
    const QString other = m_dir->filePath(QStringLiteral("other"));
    // run() sets KAVRELUND_DIRECTORY_DATA again, so the option and the variable name different
    // folders. A store in the one and none in the other shows which of them won.
    const Run r = run(QStringLiteral("dsimport"),
                      {DataDir + QStringLiteral("/groups.txt"), Local, QStringLiteral("O"),
                       QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--datadir"), other},
                      "admin\n");
    QCOMPARE(r.status, 0);
    QVERIFY(QFile::exists(other + QStringLiteral("/Local/Default.dsnode")));
    QVERIFY(!QFile::exists(storeFile(Local)));
    const QString out = m_dir->filePath(QStringLiteral("groups-out.txt"));
    QCOMPARE(run(QStringLiteral("dsexport"),
                 {QStringLiteral("--datadir"), other, out, Local, QStringLiteral("dsRecTypeStandard:Groups")})
                 .status,
             0);
    // The fixture is written exactly as dsexport writes groups, so importing and exporting it must
    // give the same bytes.
    QCOMPARE(readAll(out), readAll(DataDir + QStringLiteral("/groups.txt")));
}

// The users and the groups file of one send may meet other runs; each run's records must survive.
void TestDsTools::simultaneousImportsKeepBoth()
{
    // Each file holds another record type, so "N" finds no duplicates although all four go into
    // the same node.
    const QStringList names{"users.txt", "groups.txt", "computers.txt", "computergroups.txt"};
    QList<QProcess*> processes;
    for (const QString& name : names) {
        // All four are started before any is waited for, so that they can overlap. Each import
        // adds to the same store; if two read it before either wrote, the later one would drop the
        // other's records.
        QProcess* p = start(QStringLiteral("dsimport"),
                            {DataDir + u'/' + name, Ldap, QStringLiteral("N"), QStringLiteral("--username"),
                             QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")},
                            environment());
        processes.append(p);
    }
    for (QProcess* p : processes) {
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
    }
    const QByteArray store = readAll(storeFile(Ldap));
    // All nine records must be there, 3 users and 2 of each other type. Exit status 0 alone would
    // not show that one run had overwritten another's.
    QVERIFY(store.contains("Records Users 3\n"));
    QVERIFY(store.contains("Records Groups 2\n"));
    QVERIFY(store.contains("Records Computers 2\n"));
    QVERIFY(store.contains("Records ComputerGroups 2\n"));
}

// Running processes needs a core application but no display, so this test also works without a
// window system.
QTEST_GUILESS_MAIN(TestDsTools)
#include "tst_dstools.moc"
