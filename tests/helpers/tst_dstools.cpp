// The built dsimport and dsexport programs, run as the accounts program runs them: command lines, the node files
// they keep, the password, the import log and the files they exchange with the program.
#include "TestData.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both macros must be string literals: QStringLiteral takes nothing else, and the second is joined
// to "/ds" by literal concatenation at compile time.
const QString BinDir = QStringLiteral(KAV_BIN_DIR);
const QString DataDir = QStringLiteral(KAV_TEST_DATA_DIR "/ds");
// Node paths start with a slash, and storeFile() relies on it: it joins the path straight onto the
// name of the data folder.
const QString Ldap = QStringLiteral("/LDAPv3/127.0.0.1");
const QString Local = QStringLiteral("/Local/Default");
const QString Users = QStringLiteral("dsRecTypeStandard:Users");

// What one tool run left behind. A default-made Run stands for a tool that did not start, ran past
// the time limit or crashed; its empty output then fails the checks on messages as well.
struct Run
{
    // A Unix exit code lies between 0 and 255, so -1 matches no expected status. The tests expect
    // 0 for a finished run, 1 for a wrong command line, 2 for failed authentication, 3 for a
    // refused import file, 4 for an unknown node, 5 for a refused data folder or an export file
    // that cannot be written, and 6 when letter N meets a record that exists.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A file that cannot be opened reads as empty, just like an empty file. A before-and-after
// comparison therefore proves something only if the first reading was not empty, which
// malformedFileLeavesNodeUnchanged() checks before it goes on.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file's permission bits, as ls shows them in octal.
uint modeOf(const QString& path)
{
    struct stat info = {};
    // The mask drops the file type and keeps the set-user, set-group and sticky bits beside the
    // nine permission bits, so a folder like /tmp gives 01777. The value for a failed stat,
    // 0xFFFF, is larger than 07777 and so equals no real mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? uint(info.st_mode & 07777) : 0xFFFFu;
}

// Gives two arguments for each name, "-e" and the full attribute name, in the order of the names:
// six names become twelve arguments. They are separate list entries because QProcess hands the
// list to the tool without a shell to split it.
QStringList excluded(const QStringList& names)
{
    QStringList arguments;
    for (const QString& name : names)
        arguments << QStringLiteral("-e") << QStringLiteral("dsAttrTypeStandard:") + name;
    return arguments;
}

} // namespace

// Each test drives the real programs through run() or start() and then judges them by what they
// leave: exit status, output, node files, logs and permission bits. Qt Test calls the private
// slots in the order of their declaration, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. The helpers are not slots, so they are not
// taken for tests.
class TestDsTools : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test and again before every row of a test with data, so no
    // row sees the node, settings or logs of the row before it.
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
    void hostileCommandLinesTellNoSecret_data();
    void hostileCommandLinesTellNoSecret();
    void endlessPasswordInputIsCutShort();
    void logsArePrivate();
    void existingFolderAsDataFolderKeepsItsMode_data();
    void existingFolderAsDataFolderKeepsItsMode();
    void hostileFilesEndWithExit3AndALog_data();
    void hostileFilesEndWithExit3AndALog();
    void operandsThatLookLikeOptions_data();
    void operandsThatLookLikeOptions();
    void optionsBeforeTheOperands();
    void noDataFolderIsRefused_data();
    void noDataFolderIsRefused();
    void aFullDiskFailsTheRunAndKeepsTheOldFile();

private:
    QProcessEnvironment environment() const;
    // The returned process belongs to the test object as its parent. A caller may still hold it in
    // a unique_ptr, because a QObject that is deleted first takes itself off its parent's list.
    QProcess* start(const QString& tool, const QStringList& arguments, const QProcessEnvironment& env,
                    rlim_t memoryLimit = RLIM_INFINITY);
    // Runs the tool in the environment from environment() and waits for its end; a test that needs
    // another environment or several tools at once calls start() itself.
    Run run(const QString& tool, const QStringList& arguments, const QByteArray& input = {},
            rlim_t memoryLimit = RLIM_INFINITY);
    Run import(const QString& file, const QString& node, const QString& letter = QStringLiteral("O"));
    QByteArray exportNode(const QString& node, const QStringList& options = {});
    QString storeFile(const QString& node) const;
    QStringList logs() const;
    void makeDataFolder() const;

    // Held by pointer so that init() can replace it: a QTemporaryDir cannot be assigned, and
    // destroying the old one removes its folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDsTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the home folder is made here. The data folder stays missing on purpose, since several
    // tests check how a first import makes it and with which permissions.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("home"))));
}

QProcessEnvironment TestDsTools::environment() const
{
    // Starting from the system environment keeps what the tools need to load their libraries. The
    // two values set below then send the logs and the node files into the temporary folder, away
    // from those of the user who runs the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("KAVRELUND_DIRECTORY_DATA"), m_dir->filePath(QStringLiteral("data")));
    return env;
}

// memoryLimit is the address space the tool gets (as "ulimit -v" gives it).
QProcess* TestDsTools::start(const QString& tool, const QStringList& arguments, const QProcessEnvironment& env,
                             rlim_t memoryLimit)
{
    auto* process = new QProcess(this);
    process->setProcessEnvironment(env);
    // Without a limit no modifier is set, and the tool runs under whatever limit the test program
    // itself has.
    if (memoryLimit != RLIM_INFINITY) {
        // The modifier runs in the child process after the fork and before the tool is loaded, so
        // the limit binds the tool and not the test program. The value is captured by copy because
        // the lambda is kept by the process object after this method's argument is gone.
        process->setChildProcessModifier([memoryLimit] {
            // The soft and the hard limit get the same value, so a tool without special privileges
            // cannot raise its limit again.
            const rlimit limit{memoryLimit, memoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    }
    process->start(BinDir + u'/' + tool, arguments);
    return process;
}

// Gives the tool its whole input at once, closes the pipe and collects the output after the end.
// Every failure to get a normal exit comes back as a default Run, so callers need to look only at
// the status.
Run TestDsTools::run(const QString& tool, const QStringList& arguments, const QByteArray& input, rlim_t memoryLimit)
{
    std::unique_ptr<QProcess> process(start(tool, arguments, environment(), memoryLimit));
    if (!process->waitForStarted(10000))
        return {};
    process->write(input);
    // Closing the pipe gives the tool an end of file after the input. Without it, a tool that
    // still waits for a line end would wait until the time limit; with empty input it sees the end
    // at once.
    process->closeWriteChannel();
    // exitCode() means something only after a normal exit, so a crash is sorted out here before
    // its code could be mistaken for a status of the tool.
    if (!process->waitForFinished(kTestWaitMs) || process->exitStatus() != QProcess::NormalExit)
        return {};
    return Run{process->exitCode(), process->readAllStandardOutput(), process->readAllStandardError()};
}

Run TestDsTools::import(const QString& file, const QString& node, const QString& letter)
{
    // The password goes through standard input, as a line of its own, and so stays off the command
    // line. Name and password are the ones a first import writes into a new Directory.ini, so this
    // works on a missing data folder as well as on one from makeDataFolder().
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
    // No separator is added, as the node path brings its own: "/Local/Default" becomes
    // data/Local/Default.dsnode inside the temporary folder.
    return m_dir->filePath(QStringLiteral("data") + node + QStringLiteral(".dsnode"));
}

// The data folder the environment names, with its settings, as a first import leaves it.
void TestDsTools::makeDataFolder() const
{
    // dsexport does not make a data folder but ends with status 5 if there is none, so tests of
    // its other errors need this folder first. QVERIFY leaves the function with a plain return,
    // which is why this helper returns nothing.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
    QFile settings(m_dir->filePath(QStringLiteral("data/Directory.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Administrator]\nname=admin\npassword=admin\n");
}

QStringList TestDsTools::logs() const
{
    QDir dir(m_dir->filePath(QStringLiteral("home/Library/Logs/ImportExport")));
    QStringList paths;
    // Sorted by file name, so first and last mean the order of the names. A missing log folder
    // gives an empty list, which is how a test sees that dsexport wrote no log.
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
    // Both exports leave out these six; the local check leaves out seven more, thirteen in all,
    // which excluded() turns into 26 arguments.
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
    // The import fills the node and, being the first, also makes the data folder that dsexport
    // needs.
    QCOMPARE(import(DataDir + QStringLiteral("/users.txt"), node).status, 0);
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("Application Support/Kavrelund"))));
    // The blanks in the path show that the name reaches dsexport as one argument and is used
    // whole.
    const QString out = m_dir->filePath(QStringLiteral("Application Support/Kavrelund/Kavrelund Import"));
    const Run r = run(QStringLiteral("dsexport"), options + QStringList{out, node, Users});
    QCOMPARE(r.status, 0);
    // A comparison byte for byte, so the header, the order of fields and records, the escapes and
    // the last line end all have to match the stored file.
    QCOMPARE(readAll(out), readAll(DataDir + u'/' + expected));
    // The checks read the first fields blindly: they must be the ones each node is known for.
    const QList<QByteArray> lines = readAll(out).split('\n');
    // lines[0] is the header, so lines[1] is the first record. After the names, the local node
    // gives the full name and then 1025, while the LDAP node gives 1025 first; a reader that goes
    // by position would take one for the other if the order changed.
    QVERIFY(lines[1].startsWith(node == Local ? "jsmith,john.smith:John Smith:1025:" : "jsmith,john.smith:1025:John "));
}

void TestDsTools::exportImportExportKeepsRecords_data()
{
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

// Shows that export and import undo each other: what the first export holds goes into an empty
// node, and a second export of that node must give the same bytes. The fixture itself need not be
// equal to the export, as it may use other separators, so only the number of its records is
// compared.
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
    // The local copy is the same node as the source, so its store has to go first. Otherwise
    // letter N would find every record there already and the import would end with status 6.
    if (node == Local)
        QVERIFY(QFile::remove(storeFile(Local)));
    QCOMPARE(import(first, copy, QStringLiteral("N")).status, 0);
    QCOMPARE(run(QStringLiteral("dsexport"), {second, copy, type}).status, 0);
    const QByteArray exported = readAll(first);
    QCOMPARE(readAll(second), exported);
    // Counts lines that end a record. A line end after a backslash belongs to a value and is taken
    // off again: five line ends of which one is escaped count as four, the header among them. This
    // catches records that both exports lost in the same way, which comparing the exports alone
    // would not show.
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
    QTest::addColumn<QString>("where");
    // The faults in the middle come after lines that can be read. A tool that applied records
    // while still reading would have changed the node before it met the bad line.
    QTest::newRow("record of the wrong width in the middle") << "users-field-count.txt"
                                                             << "line 9:";
    QTest::newRow("broken escape in the middle") << "users-broken-escape.txt"
                                                 << "line 8:";
    QTest::newRow("header count wrong") << "users-header-count.txt"
                                        << "line 1:";
    QTest::newRow("no such file") << "missing.txt"
                                  << "cannot read";
    QTest::newRow("NUL byte in a password") << "users-nul.txt"
                                            << "line 8: the control character 0x00 cannot be held";
}

void TestDsTools::malformedFileLeavesNodeUnchanged()
{
    QFETCH(QString, fixture);
    QFETCH(QString, where);
    // Two imports put groups and users into the node, so the comparison below covers records of a
    // type the bad file does not mention as well as those it could overwrite.
    QCOMPARE(import(DataDir + QStringLiteral("/groups.txt"), Ldap).status, 0);
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap).status, 0);
    const QByteArray before = readAll(storeFile(Ldap));
    QVERIFY(!before.isEmpty());

    // Overwrite would change the existing jsmith record if anything of the file were applied.
    const Run r = import(DataDir + u'/' + fixture, Ldap, QStringLiteral("O"));
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(where.toUtf8()), r.err.constData());
    QVERIFY(r.err.contains("nothing was imported"));
    QCOMPARE(readAll(storeFile(Ldap)), before);
    // Three imports have run by now, and the log wanted is that of the last one. Taking the last
    // name relies on the log names sorting in the order of the runs.
    const QByteArray log = readAll(logs().constLast());
    QVERIFY2(log.contains(where.toUtf8()), log.constData());
    QVERIFY(log.contains("Finished with exit status 3"));
    // Lists every plain file beside the node's store, so a temporary file left behind by the
    // refused import would show here.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data/LDAPv3"))).entryList(QDir::Files),
             QStringList{"127.0.0.1.dsnode"});
}

void TestDsTools::password_data()
{
    QTest::addColumn<QStringList>("credentials");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    const QString name = QStringLiteral("diradmin");
    // Holds a blank, quotes and characters that a shell would act on. The value has to arrive
    // unchanged through the settings file, the input pipe and the argument list.
    const QString secret = QStringLiteral("S3cret pass;$(x)'\"");
    QTest::newRow("standard input") << QStringList{"--username", name} << secret.toUtf8() + '\n' << 0;
    QTest::newRow("standard input, no line end") << QStringList{"--username", name} << secret.toUtf8() << 0;
    // The line end may be "\n", "\r\n" or missing, and none of it counts as part of the password.
    QTest::newRow("standard input, carriage return") << QStringList{"--username", name} << secret.toUtf8() + "\r\n"
                                                     << 0;
    QTest::newRow("argument") << QStringList{"--username", name, "--password", secret} << QByteArray() << 0;
    // This wrong password is the beginning of the right one, so a comparison that stopped at the
    // shorter length would let it pass.
    QTest::newRow("wrong password") << QStringList{"--username", name} << QByteArray("S3cret pass\n") << 2;
    QTest::newRow("wrong password argument")
        << QStringList{"--username", name, "--password", "S3cret-guess"} << QByteArray() << 2;
    QTest::newRow("no input") << QStringList{"--username", name} << QByteArray() << 2;
    // The name "admin" is what a new directory gets by default. Here the settings name another
    // administrator, so the default must not work even with the right password.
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
        // The settings have to be there before the first run, since dsimport writes its defaults
        // only into a data folder that it makes itself. The block ends before the run because
        // QSettings writes its file at the latest when it is destroyed; left open, it could leave
        // dsimport without the values.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
        QSettings settings(m_dir->filePath(QStringLiteral("data/Directory.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Administrator/name"), QStringLiteral("diradmin"));
        settings.setValue(QStringLiteral("Administrator/password"), QStringLiteral("S3cret pass;$(x)'\""));
    }
    const Run r =
        run(QStringLiteral("dsimport"),
            QStringList{DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O")} + credentials, input);
    QCOMPARE(r.status, status);
    // The store exists exactly when the run succeeded, so a failed authentication must end the run
    // before anything is written.
    QCOMPARE(QFile::exists(storeFile(Ldap)), status == 0);
    if (status != 0)
        QVERIFY2(r.err.contains("authentication failed"), r.err.constData());
    QCOMPARE(logs().size(), 1);
    // The right password and the wrong ones in the rows all start with these characters, so one
    // search covers a log that repeats either.
    QVERIFY(!readAll(logs().constFirst()).contains("S3cret"));
}

// Gives dsimport a pseudo-terminal as standard input, waits for its prompt, types the password at
// the master end and then reads there what the terminal echoed. run() cannot serve here, because
// it connects a pipe, and a pipe has no echo to turn off.
void TestDsTools::passwordFromTerminalWithoutEcho()
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        QSKIP("no pseudo-terminal available");
    QProcess process;
    process.setProcessEnvironment(environment());
    // QProcess has set up its own pipe by the time the modifier runs, so the dup2 replaces that
    // pipe with the terminal. Standard error stays a pipe, and the test can read the prompt from
    // it.
    process.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
    process.start(BinDir + QStringLiteral("/dsimport"),
                  {DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O"), QStringLiteral("--username"),
                   QStringLiteral("admin")});
    QVERIFY(process.waitForStarted(10000));
    ::close(slave);
    // waitForReadyRead() and readAll() work on the current read channel, which is standard output
    // unless it is changed.
    process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // The prompt may arrive in pieces, so they are gathered until it is complete; ten seconds
    // without new output end the loop. Typing earlier could reach the terminal while its echo is
    // still on and spoil the check at the end.
    while (!err.contains("Password:") && process.waitForReadyRead(10000))
        err += process.readAll();
    QVERIFY2(err.contains("Password:"), err.constData());
    QCOMPARE(::write(master, "admin\n", 6), 6);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // What the terminal showed back: the line end at most, never the password.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // If nothing was echoed, read() has no data to give and returns -1 or 0. The descriptor was
    // set not to block, so it does not wait for more, and qMax below turns -1 into a length of 0
    // for the byte array.
    char echoed[256];
    const ssize_t n = ::read(master, echoed, sizeof echoed);
    ::close(master);
    QVERIFY(!QByteArray(echoed, qMax<ssize_t>(n, 0)).contains("admin"));
    QVERIFY(QFile::exists(storeFile(Ldap)));
}

// Starts without a data folder, so dsimport has to make the folder, write the default
// administrator into Directory.ini and then accept that same name and password in one run.
void TestDsTools::settingsMadeOnFirstUse()
{
    QCOMPARE(import(DataDir + QStringLiteral("/groups.txt"), Ldap).status, 0);
    const QString path = m_dir->filePath(QStringLiteral("data/Directory.ini"));
    QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Administrator/name")).toString(), QStringLiteral("admin"));
    QCOMPARE(settings.value(QStringLiteral("Administrator/password")).toString(), QStringLiteral("admin"));
    // Read and write for the group and for others. The mask leaves out the owner's bits, so the
    // comparison with an empty set asks only that nobody else can read or write the files.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QCOMPARE(QFile(path).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(QFile(storeFile(Ldap)).permissions() & others, QFileDevice::Permissions());
}

// Every run leaves a log of its own where the program looks for the newest one.
void TestDsTools::oneLogPerRun()
{
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap).status, 0);
    // The same file again with letter N: its records are in the node already, so the run ends with
    // status 6 where O would overwrite them.
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap, QStringLiteral("N")).status, 6);
    QCOMPARE(import(DataDir + QStringLiteral("/users-field-count.txt"), Ldap).status, 3);
    // The letter and the user name are both missing, so this run fails on its command line. It
    // still has to leave a log, the fourth.
    QCOMPARE(run(QStringLiteral("dsimport"), {DataDir + QStringLiteral("/groups.txt"), Ldap}).status, 1);
    const QStringList files = logs();
    QCOMPARE(files.size(), 4);

    QList<QByteArray> texts;
    for (const QString& file : files)
        texts.append(readAll(file));
    // Brings the one log of a successful run to the front: true is greater than false, so a text
    // with "status 0" sorts before one without. The other three end with 6, 3 and 1; their order
    // among themselves is not fixed, and so they are searched as one text.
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
    // The rows are made once, before init() has created the folder for any of them, so "@" stands
    // in for its path and the test puts the real one in.
    const QString out = QStringLiteral("@/out.txt");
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
    QTest::newRow("export: unknown node") << "dsexport" << QStringList{out, "/LDAPv3/a/b", Users} << 4;
    QTest::newRow("export: too few arguments") << "dsexport" << QStringList{out, Ldap} << 1;
    QTest::newRow("export: -e without attribute") << "dsexport" << QStringList{out, Ldap, Users, "-e"} << 1;
    // The data folder, the node path and the record type are all in order here, so status 5 can
    // come only from the missing folder of the export file.
    QTest::newRow("export: folder missing") << "dsexport" << QStringList{"@/none/out.txt", Ldap, Users} << 5;
}

void TestDsTools::commandLineErrors()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("@"), m_dir->path());
    // Only dsexport gets a data folder. For dsimport it stays missing, and the check for the
    // node's store at the end shows that a wrong command line made no node in it.
    if (tool == QLatin1String("dsexport"))
        makeDataFolder();
    const Run r = run(tool, arguments, "admin\n");
    QCOMPARE(r.status, status);
    // The message starts with the tool's name, so the program that runs both tools can tell which
    // one spoke.
    QVERIFY(r.err.startsWith(tool.toUtf8() + ": "));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out.txt"))));
    QVERIFY(!QFile::exists(storeFile(Ldap)));
}

// Without the override the tools share the user's data folder, which the program's own runs use.
void TestDsTools::dataFolderLocations()
{
    QProcessEnvironment env = environment();
    // Takes out the variable that environment() sets, so the tool falls back on the user's data
    // folder; XDG_DATA_HOME keeps that fallback inside the temporary folder too.
    env.remove(QStringLiteral("KAVRELUND_DIRECTORY_DATA"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("xdg")));
    // The password is an argument here because start() neither writes to the input pipe nor closes
    // it; a tool that read its password from there would wait.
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
    // run() sets the environment variable again, to the folder "data". The node must turn up under
    // the folder given by --datadir and not under that one.
    const Run r = run(QStringLiteral("dsimport"),
                      {DataDir + QStringLiteral("/groups.txt"), Local, QStringLiteral("O"),
                       QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--datadir"), other},
                      "admin\n");
    QCOMPARE(r.status, 0);
    QVERIFY(QFile::exists(other + QStringLiteral("/Local/Default.dsnode")));
    QVERIFY(!QFile::exists(storeFile(Local)));
    const QString out = m_dir->filePath(QStringLiteral("groups-out.txt"));
    // The export has to equal the imported file byte for byte, so groups.txt must stay in exactly
    // the form that dsexport writes.
    QCOMPARE(run(QStringLiteral("dsexport"),
                 {QStringLiteral("--datadir"), other, out, Local, QStringLiteral("dsRecTypeStandard:Groups")})
                 .status,
             0);
    QCOMPARE(readAll(out), readAll(DataDir + QStringLiteral("/groups.txt")));
}

// The users and the groups file of one send may meet other runs; each run's records must survive.
void TestDsTools::simultaneousImportsKeepBoth()
{
    const QStringList names{"users.txt", "groups.txt", "computers.txt", "computergroups.txt"};
    QList<QProcess*> processes;
    // All four are started before the first is waited for, so they overlap in making the data
    // folder, its settings and the same node file. The files hold different record types, and so
    // letter N finds no duplicate among them.
    for (const QString& name : names) {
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
    // A run that wrote back a store it had read before another run finished would drop that run's
    // records. The four counts, nine records together, show that none were lost.
    const QByteArray store = readAll(storeFile(Ldap));
    QVERIFY(store.contains("Records Users 3\n"));
    QVERIFY(store.contains("Records Groups 2\n"));
    QVERIFY(store.contains("Records Computers 2\n"));
    QVERIFY(store.contains("Records ComputerGroups 2\n"));
}

// A caller may put a password anywhere on the command line, or type it where the name belongs; nothing the tools
// say, on screen or in the import log, repeats it.
void TestDsTools::hostileCommandLinesTellNoSecret_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments"); // "@" is the secret, "%" the temporary folder
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // part of what standard error says
    const QString groups = DataDir + QStringLiteral("/groups.txt");
    const QString out = QStringLiteral("%/out.txt");
    const QByteArray admin = "admin\n";
    // Argument numbers count every word after the tool's name, starting with 1: file, node,
    // letter, --username and its value take 1 to 5, so this option is argument 6. The part after
    // the equals sign is left out of the message.
    QTest::newRow("misspelt option with the password")
        << "dsimport" << QStringList{groups, Ldap, "O", "--username", "admin", "--password=@"} << admin << 1
        << QString::fromUtf8("unknown option --password=… (argument 6)");
    QTest::newRow("misspelt option, password after it") << "dsimport" << QStringList{groups, Ldap, "--pasword", "@"}
                                                        << admin << 1 << "unknown option --pasword (argument 3)";
    // Here the option's name is itself the password, so the message gives only its position.
    QTest::newRow("password as an option of its own")
        << "dsimport" << QStringList{groups, Ldap, "--@", "--username", "admin"} << admin << 1
        << "unknown option (argument 3)";
    // The count covers operands only: file, node, letter and the stray word make four, while
    // --username and its value are not counted.
    QTest::newRow("password as a stray argument")
        << "dsimport" << QStringList{groups, Ldap, "O", "@", "--username", "admin"} << admin << 1
        << "but found 4 arguments";
    QTest::newRow("password as a short option")
        << "dsimport" << QStringList{groups, Ldap, "O", "-p@", "--username", "admin"} << admin << 1
        << "unknown option (argument 4)";
    QTest::newRow("password for the duplicate letter")
        << "dsimport" << QStringList{groups, Ldap, "@", "--username", "admin"} << admin << 1
        << "not a duplicate option";
    QTest::newRow("password for the file") << "dsimport" << QStringList{"@", Ldap, "O", "--username", "admin"} << admin
                                           << 3 << "cannot read the import file (the first argument)";
    QTest::newRow("password for the node") << "dsimport" << QStringList{groups, "@", "O", "--username", "admin"}
                                           << admin << 4 << "unknown directory node (the second argument)";
    QTest::newRow("password for the name") << "dsimport" << QStringList{groups, Ldap, "O", "--username", "@"} << admin
                                           << 2 << "authentication failed on /LDAPv3/127.0.0.1";
    QTest::newRow("wrong password on standard input")
        << "dsimport" << QStringList{groups, Ldap, "O", "--username", "admin"} << QByteArray("@\n") << 2
        << "wrong administrator name or password";
    QTest::newRow("export: misspelt option") << "dsexport" << QStringList{"--password=@", out, Ldap, Users}
                                             << QByteArray() << 1 << QString::fromUtf8("unknown option --password=…");
    QTest::newRow("export: password for the record type")
        << "dsexport" << QStringList{out, Ldap, "@"} << QByteArray() << 1 << "unknown record type (the third argument)";
    QTest::newRow("export: password for the node")
        << "dsexport" << QStringList{out, "/LDAPv3/@/x", Users} << QByteArray() << 4 << "unknown directory node";
    QTest::newRow("export: password as a stray argument")
        << "dsexport" << QStringList{out, Ldap, Users, "@"} << QByteArray() << 1 << "but found 4 arguments";
    QTest::newRow("export: password for the file, folder missing")
        << "dsexport" << QStringList{"%/none/@", Ldap, Users} << QByteArray() << 5 << "cannot write the export file";
}

void TestDsTools::hostileCommandLinesTellNoSecret()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, said);
    // The checks below look for a piece from the middle of it, so a message that shows it
    // shortened at either end is caught too.
    const QString secret = QStringLiteral("Zq7-Secret!pw");
    // The secret goes in first and the folder second, so an "@" that happens to stand in the
    // folder's path is not replaced.
    for (QString& argument : arguments)
        argument.replace(u'@', secret).replace(u'%', m_dir->path());
    input.replace('@', secret.toUtf8());
    if (tool == QLatin1String("dsexport"))
        makeDataFolder();
    const Run r = run(tool, arguments, input);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(said.toUtf8()), r.err.constData());
    QVERIFY2(!(r.out + r.err).contains("Secret"), r.err.constData());
    const QStringList written = logs();
    // dsimport leaves its log even when the command line is refused, and that log is searched as
    // closely as the screen output. dsexport writes none.
    QCOMPARE(written.size(), tool == QLatin1String("dsimport") ? 1 : 0);
    for (const QString& log : written) {
        const QByteArray text = readAll(log);
        QVERIFY2(text.contains(said.toUtf8()), text.constData());
        QVERIFY2(!text.contains("Secret"), text.constData());
    }
    QVERIFY(!QFile::exists(storeFile(Ldap)));
}

// A password read from an input that never ends (a device, or a program that writes for ever) is cut short: the
// tool neither waits for ever nor fills its memory with it.
void TestDsTools::endlessPasswordInputIsCutShort()
{
    QProcess process;
    process.setProcessEnvironment(environment());
    // /dev/zero gives zero bytes without a line end and without an end of file. Nothing in the
    // input can therefore finish the password; only a bound on how much is read can.
    process.setStandardInputFile(QStringLiteral("/dev/zero"));
    process.start(BinDir + QStringLiteral("/dsimport"),
                  {DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O"), QStringLiteral("--username"),
                   QStringLiteral("admin")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("wrong administrator name or password"));
    QVERIFY(!QFile::exists(storeFile(Ldap)));
}

// The log folder and every log belong to their owner alone; a log folder that exists keeps its own permissions.
void TestDsTools::logsArePrivate()
{
    QCOMPARE(import(DataDir + QStringLiteral("/groups.txt"), Ldap).status, 0);
    const QString library = m_dir->filePath(QStringLiteral("home/Library"));
    // The home folder is missing from this list because init() made it; the three below it were
    // made by dsimport.
    for (const QString& folder :
         {library, library + QStringLiteral("/Logs"), library + QStringLiteral("/Logs/ImportExport")})
        QCOMPARE(modeOf(folder), 0700u);
    QCOMPARE(logs().size(), 1);
    QCOMPARE(modeOf(logs().constFirst()), 0600u);
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("data"))), 0700u);
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("data/LDAPv3"))), 0700u);

    // Opens the folder up between two runs. The second run has to leave this mode alone and still
    // create its own log with 0600.
    QVERIFY(::chmod(QFile::encodeName(library + QStringLiteral("/Logs/ImportExport")).constData(), 0755) == 0);
    QCOMPARE(import(DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("I")).status, 0);
    QCOMPARE(modeOf(library + QStringLiteral("/Logs/ImportExport")), 0755u);
    QCOMPARE(logs().size(), 2);
    for (const QString& log : logs())
        QCOMPARE(modeOf(log), 0600u);
}

// A data folder named on the command line that exists already (a shared folder such as /tmp, say) is never
// re-permissioned, and default credentials are never written into it.
void TestDsTools::existingFolderAsDataFolderKeepsItsMode_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("settings"); // the folder holds a settings file of the directory
    QTest::addColumn<int>("status");
    QTest::newRow("world-writable, no settings") << 0777u << false << 5;
    QTest::newRow("like /tmp, no settings") << 01777u << false << 5;
    // With a Directory.ini in it the folder counts as a data folder, whatever its mode, and the
    // import goes through.
    QTest::newRow("world-writable with settings") << 0777u << true << 0;
    QTest::newRow("private with settings") << 0750u << true << 0;
}

void TestDsTools::existingFolderAsDataFolderKeepsItsMode()
{
    QFETCH(uint, mode);
    QFETCH(bool, settings);
    QFETCH(int, status);
    const QString folder = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(folder));
    if (settings) {
        QFile ini(folder + QStringLiteral("/Directory.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Administrator]\nname=admin\npassword=admin\n");
    }
    // mkpath() is subject to the umask of the test program, so the exact mode is set with chmod.
    // This comes after the settings are written, as the last change before the run.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode) == 0);
    // Hidden entries are listed too, so that a temporary file with a leading dot would show up as
    // a difference.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const Run r = run(QStringLiteral("dsimport"),
                      {DataDir + QStringLiteral("/groups.txt"), Local, QStringLiteral("O"),
                       QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--datadir"), folder},
                      "admin\n");
    QCOMPARE(r.status, status);
    QCOMPARE(modeOf(folder), mode);
    const QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (status != 0) {
        QVERIFY2(r.err.contains("holds no Directory.ini"), r.err.constData());
        QCOMPARE(after, before);
        // Nothing beside it either: the staging folder of a new data folder is never made for an existing one.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"home", "shared"}));
    } else {
        QVERIFY(QFile::exists(folder + QStringLiteral("/Local/Default.dsnode")));
    }

    // A data folder that does not exist yet is made, with its missing parents, for its owner alone.
    const QString fresh = m_dir->filePath(QStringLiteral("new/parent/data"));
    QCOMPARE(run(QStringLiteral("dsimport"),
                 {DataDir + QStringLiteral("/groups.txt"), Local, QStringLiteral("O"), QStringLiteral("--username"),
                  QStringLiteral("admin"), QStringLiteral("--datadir"), fresh},
                 "admin\n")
                 .status,
             0);
    // Each level is checked, because a parent made with wider permissions than the last folder
    // would otherwise go unnoticed.
    for (const QString& made :
         {m_dir->filePath(QStringLiteral("new")), m_dir->filePath(QStringLiteral("new/parent")), fresh})
        QCOMPARE(modeOf(made), 0700u);
    QCOMPARE(modeOf(fresh + QStringLiteral("/Directory.ini")), 0600u);
    // The list must hold the finished folder alone, so whatever dsimport used beside it while
    // making it has to be gone.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("new/parent")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"data"});
}

// Files no import should take in: refused with exit status 3, a message and a log, under a memory limit as a
// shared server may set one, and the node stays as it was.
void TestDsTools::hostileFilesEndWithExit3AndALog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("memoryLimit");
    QTest::addColumn<QString>("said");
    constexpr qint64 Limit = qint64(1536) << 20; // ulimit -v 1.5 GB
    QTest::newRow("50 MB record of colons") << "colons" << Limit << "line 2: expected 1 fields";
    QTest::newRow("/dev/zero") << "/dev/zero" << Limit << "not a regular file";
    QTest::newRow("pipe without a writer") << "fifo" << Limit << "not a regular file";
    QTest::newRow("folder") << "folder" << Limit << "it is a folder";
    QTest::newRow("larger than the limit") << "sparse" << Limit << "more than the 1024 MB this directory reads";
    QTest::newRow("NUL byte in a value") << "nul" << Limit << "line 8: the control character 0x00";
    // 256 MB is 268,435,456 bytes of address space, which the program and its libraries share. A
    // value of 60,000,000 bytes fits there four times at the very most, so an import that needs
    // several copies runs out and has to report it instead of crashing.
    QTest::newRow("out of memory") << "big value" << (qint64(256) << 20) << "not enough memory to import";
}

void TestDsTools::hostileFilesEndWithExit3AndALog()
{
    QFETCH(QString, kind);
    QFETCH(qint64, memoryLimit);
    QFETCH(QString, said);
    // Gives the node contents to compare with and leaves exactly one log, which is taken out of
    // the list further down to find the new one.
    QCOMPARE(import(DataDir + QStringLiteral("/text-export-tabs.txt"), Ldap).status, 0);
    const QByteArray before = readAll(storeFile(Ldap));
    const QStringList earlier = logs();

    // A kind that starts with a slash is the path itself and needs no preparation. Any other kind
    // doubles as a file name in the temporary folder, and the branches below create what stands
    // there.
    QString path = kind.startsWith(u'/') ? kind : m_dir->filePath(kind);
    // Takes path by reference and writes the header, then the filler the given number of times,
    // then a line end, so the filler forms one long line or the rest of the line the header began.
    const auto write = [&](const QByteArray& header, char filler, qsizetype count) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(header);
        file.write(QByteArray(count, filler));
        file.write("\n");
    };
    const QByteArray recordName = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName\n";
    if (kind == QLatin1String("colons")) {
        write(recordName, ':', 50'000'000);
    } else if (kind == QLatin1String("big value")) {
        // One value of 60 MB in a file that must be rewritten into the standard form.
        write("0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName "
              "dsAttrTypeStandard:Comment\njsmith\t",
              'x', 60'000'000);
    } else if (kind == QLatin1String("fifo")) {
        // Opening a pipe for reading normally blocks until somebody opens it for writing, and
        // nobody does here. The tool has to see what kind of file it is before it waits for data.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("sparse")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte more than 1024 MB: 1,073,741,824 + 1. Setting the size writes no data, so on
        // file systems with sparse files this takes up next to no space.
        QVERIFY(file.resize((qint64(1) << 30) + 1));
    } else if (kind == QLatin1String("nul")) {
        path = DataDir + QStringLiteral("/users-nul.txt");
    }

    const Run r = run(QStringLiteral("dsimport"),
                      {path, Ldap, QStringLiteral("O"), QStringLiteral("--username"), QStringLiteral("admin")},
                      "admin\n", rlim_t(memoryLimit));
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(said.toUtf8()), r.err.constData());
    QVERIFY2(r.err.contains("nothing was imported"), r.err.constData());
    QStringList added = logs();
    // One import ran before, so removing its log leaves the log of the refused run, whatever the
    // names sort like.
    added.removeOne(earlier.constFirst());
    QCOMPARE(added.size(), 1);
    const QByteArray log = readAll(added.constFirst());
    QVERIFY2(log.contains(said.toUtf8()), log.constData());
    QVERIFY(log.contains("Finished with exit status 3"));
    QCOMPARE(readAll(storeFile(Ldap)), before);
}

// An operand that looks like an option (a node path "-h" typed in the server dialog) is read as the operand it
// stands for, never as an option: the run fails and says why, nothing is imported and no usage is printed.
void TestDsTools::operandsThatLookLikeOptions_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments"); // "@" is the temporary folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const QString groups = DataDir + QStringLiteral("/groups.txt");
    const QString out = QStringLiteral("@/out.txt");
    const QString node = QStringLiteral("unknown directory node (the second argument)");
    // The second place always belongs to the node, so "-h" is looked up as a node and gives status
    // 4, not the help text with status 0.
    QTest::newRow("import: node -h") << "dsimport" << QStringList{groups, "-h", "O", "--username", "admin"} << 4
                                     << node;
    QTest::newRow("import: node --help, no letter")
        << "dsimport" << QStringList{groups, "--help", "--username", "admin"} << 4 << node;
    // Read as an option, --datadir would take "I" as its folder. Read by position it is the node
    // and "I" is the letter, which leads to status 4.
    QTest::newRow("import: node --datadir")
        << "dsimport" << QStringList{groups, "--datadir", "I", "--username", "admin"} << 4 << node;
    QTest::newRow("import: node -h after --")
        << "dsimport" << QStringList{"--username", "admin", "--", groups, "-h", "O"} << 4 << node;
    QTest::newRow("import: file -h after --") << "dsimport" << QStringList{"--username", "admin", "--", "-h", Ldap, "O"}
                                              << 3 << "cannot read the import file (the first argument)";
    // File, node and letter are complete here, so the word in fourth place is read as an option
    // again, and dsimport knows no such option in that place.
    QTest::newRow("import: -h after the operands")
        << "dsimport" << QStringList{groups, Ldap, "O", "-h", "--username", "admin"} << 1 << "unknown option";
    // Once the operands have been given, "--" no longer separates anything and counts as a fourth
    // operand.
    QTest::newRow("import: -- after the operands")
        << "dsimport" << QStringList{groups, Ldap, "O", "--username", "admin", "--"} << 1 << "but found 4 arguments";
    // The letter has to follow the node directly. Three operands are found, but the last one
    // stands after the options, so the command line is refused although the number would fit.
    QTest::newRow("import: options between the operands")
        << "dsimport" << QStringList{groups, Ldap, "--username", "admin", "O"} << 1 << "but found 3 arguments";
    QTest::newRow("export: node -h") << "dsexport" << QStringList{out, "-h", Users} << 4 << "unknown directory node";
    QTest::newRow("export: node --datadir after --")
        << "dsexport" << QStringList{"-e", "Password", "--", out, "--datadir", Users} << 4 << "unknown directory node";
    // For dsexport the options come before the operands. The words count from 1, which makes the
    // late --datadir argument 4 after file, node and record type.
    QTest::newRow("export: option after the operands") << "dsexport" << QStringList{out, Ldap, Users, "--datadir", "@"}
                                                       << 1 << "--datadir (argument 4) stands after the operands";
    QTest::newRow("export: -h after the operands")
        << "dsexport" << QStringList{out, Ldap, Users, "-h"} << 1 << "but found 4 arguments";
}

void TestDsTools::operandsThatLookLikeOptions()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("@"), m_dir->path());
    // Both tools get a data folder with settings, so a status of 1, 3 or 4 comes from the operands
    // and not from a missing folder.
    makeDataFolder();
    const Run r = run(tool, arguments, "admin\n");
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(said.toUtf8()), r.err.constData());
    // Help goes to standard output, so this shows that "-h" and "--help" in an operand's place did
    // not ask for it.
    QVERIFY2(!r.out.contains("usage:"), r.out.constData());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out.txt"))));
    QVERIFY(!QFile::exists(storeFile(Ldap)));
}

// Options before the operands are read like those after them, and help is asked for only in an option's place.
void TestDsTools::optionsBeforeTheOperands()
{
    const QString out = m_dir->filePath(QStringLiteral("out.txt"));
    QCOMPARE(run(QStringLiteral("dsimport"),
                 {QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--"),
                  DataDir + QStringLiteral("/users.txt"), Ldap, QStringLiteral("O")},
                 "admin\n")
                 .status,
             0);
    QCOMPARE(run(QStringLiteral("dsexport"), {QStringLiteral("--"), out, Ldap, Users}).status, 0);
    QVERIFY(readAll(out).contains("jsmith"));
    // In first place, before any operand, "-h" does ask for help: it goes to standard output with
    // status 0 and needs neither a node nor a password.
    for (const QString& tool : {QStringLiteral("dsimport"), QStringLiteral("dsexport")}) {
        const Run help = run(tool, {QStringLiteral("-h")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("usage: " + tool.toUtf8()));
    }
}

// dsexport refuses a folder that is no data folder of this directory as dsimport does, with a message and a
// status that is not 0, so that a check against the directory never reads it as a node without users.
void TestDsTools::noDataFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("a file") << "file"
                            << "is not a folder, so it is not a data folder";
    QTest::newRow("a folder without its settings") << "folder"
                                                   << "holds no Directory.ini";
    QTest::newRow("a missing path") << "missing"
                                    << "does not exist";
}

void TestDsTools::noDataFolderIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString folder = m_dir->filePath(QStringLiteral("elsewhere"));
    if (kind == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a directory\n");
    } else if (kind == QLatin1String("folder")) {
        // A node folder without Directory.ini: looking like a data folder is not enough, the
        // settings file decides.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/LDAPv3")));
    }
    const QString out = m_dir->filePath(QStringLiteral("out.txt"));
    // Once with --datadir and once with the environment variable alone, as the folder has to be
    // refused whichever way it was named.
    for (const QStringList& options : {QStringList{QStringLiteral("--datadir"), folder}, QStringList{}}) {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("KAVRELUND_DIRECTORY_DATA"), folder);
        std::unique_ptr<QProcess> process(
            start(QStringLiteral("dsexport"), options + QStringList{out, Ldap, Users}, env));
        QVERIFY(process->waitForFinished(kTestWaitMs));
        QCOMPARE(process->exitCode(), 5);
        const QByteArray err = process->readAllStandardError();
        QVERIFY2(err.contains(said.toUtf8()), err.constData());
        QVERIFY2(err.contains("nothing was exported"), err.constData());
        QVERIFY(!QFile::exists(out));
    }
    // The missing path is left out because dsimport, unlike dsexport, makes a data folder that
    // does not exist yet.
    if (kind != QLatin1String("missing")) {
        // dsimport refuses the same folder, and leaves it as it was.
        const Run r = run(QStringLiteral("dsimport"),
                          {DataDir + QStringLiteral("/groups.txt"), Ldap, QStringLiteral("O"),
                           QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--datadir"), folder},
                          "admin\n");
        QCOMPARE(r.status, 5);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Directory.ini")));
    }
}

// On a full disk neither tool reports success: dsexport's file and dsimport's node store stay as they were, and
// the status and the message say why (a cut export with status 0 would hide every name after the cut).
void TestDsTools::aFullDiskFailsTheRunAndKeepsTheOldFile()
{
    FullDisk disk("512k");
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    // dsexport reads a node kept elsewhere and writes onto the full disk; dsimport keeps its node on the disk.
    QCOMPARE(import(DataDir + QStringLiteral("/users.txt"), Local).status, 0);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("KAVRELUND_DIRECTORY_DATA"), disk.filePath(QStringLiteral("data")));
    // Does what run() does, but in an environment the caller chooses, so that a tool can keep its
    // data folder on the small disk. A tool that does not start fails in waitForFinished() and
    // gives the status -1.
    const auto runOn = [this](const QProcessEnvironment& with, const QString& tool, const QStringList& arguments,
                              const QByteArray& input) {
        std::unique_ptr<QProcess> process(start(tool, arguments, with));
        process->write(input);
        process->closeWriteChannel();
        if (!process->waitForFinished(kTestWaitMs) || process->exitStatus() != QProcess::NormalExit)
            return Run{};
        return Run{process->exitCode(), process->readAllStandardOutput(), process->readAllStandardError()};
    };
    const QStringList importArgs{DataDir + QStringLiteral("/users.txt"), Local, QStringLiteral("O"),
                                 QStringLiteral("--username"), QStringLiteral("admin")};
    // The node's store and the old export have to be on the disk before fill() uses up the space;
    // afterwards neither could be written. The logs still go to the home folder in the temporary
    // folder, off the full disk.
    QCOMPARE(runOn(env, QStringLiteral("dsimport"), importArgs, "admin\n").status, 0);
    const QString store = disk.filePath(QStringLiteral("data") + Local + QStringLiteral(".dsnode"));
    const QByteArray storeBefore = readAll(store);
    QVERIFY(!storeBefore.isEmpty());
    // Unlike anything dsexport writes, so a replaced, shortened or emptied file cannot be taken
    // for the old one.
    const QByteArray oldExport = "an export of an earlier run\n";
    QVERIFY(disk.place(QStringLiteral("export.txt"), oldExport));
    disk.fill();

    const Run exported = runOn(environment(), QStringLiteral("dsexport"),
                               {disk.filePath(QStringLiteral("export.txt")), Local, Users}, {});
    // Greater than 0 rather than not 0, since a run that crashed or hung gives -1 and must not
    // pass as a reported failure.
    QVERIFY(exported.status > 0);
    QVERIFY2(exported.err.contains("No space left on device"), exported.err.constData());
    QCOMPARE(readAll(disk.filePath(QStringLiteral("export.txt"))), oldExport);

    // Groups instead of the users stored before: they would add records, so an import that got
    // through would change the store and show in the comparison.
    const QStringList again{DataDir + QStringLiteral("/groups.txt"), Local, QStringLiteral("O"),
                            QStringLiteral("--username"), QStringLiteral("admin")};
    const Run imported = runOn(env, QStringLiteral("dsimport"), again, "admin\n");
    QVERIFY(imported.status > 0);
    QCOMPARE(readAll(store), storeBefore);
}

// Starts the tests with a QCoreApplication, which is enough for QProcess and needs no display. The
// moc file included after it holds the meta-object code of the test class, needed here because the
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDsTools)
#include "tst_dstools.moc"
