// The send step with a stand-in dsimport that records how it was run: the argument list with hostile values, the
// password on standard input, the private temporary files, one or two runs, Stop during a run, every way a send
// ends before or after the tool, and the newest import log. No temporary file may remain after any case.
#include "export/direct/DirectSend.h"

#include "DirectTestSupport.h"
#include "accounts/RowLoop.h"
#include "export/direct/ServerDirect.h"
#include "export/common/ExportProgress.h"
#include "kit/CoopThread.h"
#include "support/ForkedChild.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace directtest;
using exportdirect::SendEnd;
using exportdirect::WriterEnd;

// addColumn<SendEnd> and QFETCH carry values through QVariant, so the type must be known to Qt's
// meta-type system. The macro specialises a Qt template and therefore stands at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(exportdirect::SendEnd)

namespace {

// Creates or truncates the file and returns true only if every byte was taken. The parent folder
// must exist, because QFile makes none. The file is closed on return, so the caller can read it or
// set its times at once.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class TestDirectSend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void argumentsReachTheToolUnchanged_data();
    void argumentsReachTheToolUnchanged();
    void temporaryFilesArePrivate();
    void oneOrTwoRuns_data();
    void oneOrTwoRuns();
    void stopDuringARunEndsTheTool();
    void endsBeforeTheTool_data();
    void endsBeforeTheTool();
    void noTemporaryFolder();
    void toolFailures_data();
    void toolFailures();
    void toolThatCannotStart();
    void secondSendMakesTheFilesAgain();
    void newestImportLog_data();
    void newestImportLog();
    void importLogReading();
    void leftoverFoldersOfEndedSends();

private:
    exportdirect::SendResult send(bool groups, WriterEnd writerEnd = WriterEnd::Finished);

    // Root of everything a test writes. Assigning a new one in init() deletes the previous folder
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its recordings are numbered from 1 in the order of the runs: run 1 gets the main file, run 2
    // the groups file.
    FakeTool m_tool;
    exportdirect::serverdialog::Fields m_answer;
    bool m_cancelDialog = false;
    int m_dialogs = 0;
    int m_sheets = 0;
    int m_writes = 0;
    QStringList m_logsShown;
};

// Sets up a send that succeeds: a tool in mode "ok", complete dialog fields and zeroed counters.
// Tests change single parts of this afterwards.
void TestDirectSend::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Neither "support" nor the folder in it is made here. Send has to create them, and
    // noTemporaryFolder() relies on the name "support" still being free for its blocking file.
    kit::places::setOverride(kit::places::Place::TemporaryFolder, m_dir->filePath("support/Kavrelund"));
    QVERIFY(m_tool.install(m_dir->filePath("fake"), "ok"));
    exporttest::freshTable(0);
    ServerDirect::init();
    m_answer = {"/LDAPv3/127.0.0.1", "diradmin", "secret", 0};
    m_cancelDialog = false;
    m_dialogs = m_sheets = m_writes = 0;
    m_logsShown.clear();
    // Counts instead of opening a sheet. The callback captures this, so cleanup() takes it out
    // again.
    exportcommon::setProgressSheetShower([this] { ++m_sheets; });
}

void TestDirectSend::cleanup()
{
    // Whatever happened, no file of a send is left behind; the program's temporary folder itself stays.
    const QString folder = kit::places::temporaryFolder();
    // Some tests never get as far as making the folder, and noTemporaryFolder() puts a file in its
    // parent's place, so its absence is accepted here.
    if (QFileInfo(folder).isDir())
        QCOMPARE(entries(folder), QStringList());
    // Some tests install a pump that refers to their local variables. Those are gone once the test
    // function has returned, so the pump must not outlive it.
    Module1::setEventPump({});
    exportcommon::setProgressSheetShower({});
    kit::places::clearOverrides();
}

// Runs exportdirect::Send with a writer, a dialog and a log window that answer at once and count
// their calls. The writer's end is chosen by the caller; the dialog's answer comes from m_answer
// and m_cancelDialog.
exportdirect::SendResult TestDirectSend::send(bool groups, WriterEnd writerEnd)
{
    exportdirect::SendJob job;
    // Both files are written whether or not groups are wanted, so the number of tool runs depends
    // on sendGroups alone and not on which files exist.
    job.write = [this, writerEnd](const QString& mainFile, const QString& groupsFile) {
        ++m_writes;
        writeText(mainFile, "main records\n");
        writeText(groupsFile, "group records\n");
        if (writerEnd == WriterEnd::Cancelled)
            Module1::ThreadCancelled = true;
        // The flag set above goes with a cancelled end, as after Stop in a real export, where
        // ThreadCancelled is also found set.
        return writerEnd;
    };
    job.sendGroups = groups;
    job.firstStep = "Sending users to Server...";
    job.mainLabel = "The users file";
    job.groupsLabel = "The groups file";
    exportdirect::WindowLink link;
    link.showServerDialog = [this] {
        ++m_dialogs;
        // The dialog reports back through the serverdialog functions and not by a return value, so
        // one of the two must be called before this callback returns.
        if (m_cancelDialog)
            exportdirect::serverdialog::CancelButton_Action();
        else
            exportdirect::serverdialog::OKButton_Action(m_answer);
    };
    link.showImportLog = [this](const QString& text) { m_logsShown << text; };
    return exportdirect::Send(job, link);
}

// The handling numbers 0 to 4 each occur, and stand for the tool's letters O, I, M, A and N in
// that order.
void TestDirectSend::argumentsReachTheToolUnchanged_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("handling");
    QTest::addColumn<QString>("letter");
    QTest::newRow("plain") << "/LDAPv3/127.0.0.1"
                           << "diradmin"
                           << "secret" << 0 << "O";
    QTest::newRow("blanks and quotes") << "/LDAPv3/my server"
                                       << "d'Art \"x\""
                                       << "p w'\"d" << 2 << "M";
    // If a shell were anywhere between the program and the tool, it would expand or split these
    // values, and the recorded arguments would differ.
    QTest::newRow("shell characters") << "/LDAPv3/a;rm -rf ~"
                                      << "$(id)`id`$HOME"
                                      << "$(reboot);`id`|&>" << 4 << "N";
    // The password here equals the option name --username, so it does occur among the arguments,
    // as the option. The test leaves such values out of its search for the password.
    QTest::newRow("leading dashes") << "-O"
                                    << "--password"
                                    << "--username" << 1 << "I";
    // Breaks are tried in node and name only. The password travels as one line, and a break in it
    // ends the send with PasswordRefused, as endsBeforeTheTool() checks.
    QTest::newRow("line breaks in node and name") << "/LDAPv3/a\nb"
                                                  << "c\nd"
                                                  << "pw" << 3 << "A";
    QTest::newRow("empty values") << ""
                                  << ""
                                  << "" << 0 << "O";
}

void TestDirectSend::argumentsReachTheToolUnchanged()
{
    QFETCH(QString, node);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, handling);
    QFETCH(QString, letter);
    m_answer = {node, user, password, handling};

    const exportdirect::SendResult result = send(false);
    QCOMPARE(result.end, SendEnd::Sent);
    QCOMPARE(m_tool.runs(), 1);
    const QStringList argv = m_tool.argv(1);
    // The five are file, node, letter, --username and user; the program's own name is not among
    // them. A wrong size ends the test here, before argv[0] is read.
    QCOMPARE(argv.size(), 5);
    QVERIFY2(argv[0].startsWith(kit::places::temporaryFolder() + "/Send-"), qPrintable(argv[0]));
    QVERIFY(argv[0].endsWith("/Kavrelund Export.txt"));
    QCOMPARE(argv.mid(1), (QStringList{node, letter, "--username", user}));
    // The password reaches the tool on its standard input only. The file's path is pinned above; its folder's
    // random name may hold any letters, a short password's too.
    QCOMPARE(m_tool.stdinLine(1), password.toUtf8());
    // An empty password is contained in any string, and one with leading dashes can equal the
    // option. The arguments are joined with a null character so that no match can arise across the
    // border of two of them.
    if (!password.isEmpty() && !password.startsWith("--"))
        QVERIFY(!argv.mid(1).join(QChar(0)).contains(password));
    QCOMPARE(m_tool.file(1), "main records\n");
}

void TestDirectSend::temporaryFilesArePrivate()
{
    QCOMPARE(send(true).end, SendEnd::Sent);
    for (int run : {1, 2}) {
        // The tool notes the modes while it runs, since file and folder are gone once send()
        // returns. 600 lets only the owner read and write the file, and 700 lets only the owner
        // into its folder.
        QCOMPARE(m_tool.recorded(run, "mode"), "600");
        QCOMPARE(m_tool.recorded(run, "dirmode"), "700");
    }
    // The program's temporary folder is made for its own use and stays, empty.
    const QFileInfo folder(kit::places::temporaryFolder());
    QVERIFY(folder.isDir());
    // The mask keeps the six group and other bits, and none may be set. A folder of mode 755, for
    // instance, would leave read and execute for both and fail.
    QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther |
                                     QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
}

void TestDirectSend::oneOrTwoRuns_data()
{
    QTest::addColumn<bool>("groups");
    // The expected progress messages; their number is also the expected number of tool runs.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("groups off") << false << QStringList{"Sending users to Server..."};
    QTest::newRow("groups on") << true << QStringList{"Sending users to Server...", "Sending groups to Server..."};
}

void TestDirectSend::oneOrTwoRuns()
{
    QFETCH(bool, groups);
    QStringList steps;
    bool busyBar = true;
    // The pump is called again and again during the send, so a message is added only the first
    // time it is seen. It replaces the usual pump and must call kit::DoEvents() itself to keep
    // events moving.
    Module1::setEventPump([&] {
        if (Module1::progress.Rfresh && !steps.contains(Module1::progress.message))
            steps << Module1::progress.message;
        // A single call that sees another value than -1 turns this false for good. The comparison
        // of the steps shows that the pump was called at all.
        busyBar = busyBar && Module1::progress.val == -1;
        kit::DoEvents();
    });
    const exportdirect::SendResult result = send(groups);
    QCOMPARE(result.end, SendEnd::Sent);
    QTEST(steps, "steps");
    QVERIFY(busyBar);
    QCOMPARE(m_tool.runs(), steps.size());
    QCOMPARE(result.runs.size(), steps.size());
    if (groups) {
        QVERIFY(m_tool.argv(2).first().endsWith("/Kavrelund Groups Export.txt"));
        // Node, letter and user are the same in both runs; only the file differs.
        QCOMPARE(m_tool.argv(2).mid(1), m_tool.argv(1).mid(1));
        QCOMPARE(m_tool.file(2), "group records\n");
    }
    // One answer in the dialog and one sheet serve both runs.
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(m_sheets, 1);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::alert.pending);
    QVERIFY(result.importLog.text.startsWith("fake run "));
    QCOMPARE(m_logsShown, QStringList{result.importLog.text});
}

// Waits for the tool's pid file before setting cncld, so that Stop meets a running tool and not
// the time before its start. Groups are switched on to show that the second run is then not begun.
void TestDirectSend::stopDuringARunEndsTheTool()
{
    m_tool.setMode("hang");
    const QString pidFile = m_tool.path(1, "pid");
    Module1::setEventPump([&] {
        kit::DoEvents();
        if (QFile::exists(pidFile))
            Module1::cncld = true;
    });
    const exportdirect::SendResult result = send(true);
    QCOMPARE(result.end, SendEnd::Stopped);
    QCOMPARE(result.runs.size(), 1);
    QCOMPARE(result.runs[0].outcome, exportdirect::ToolRun::Outcome::Stopped);
    QCOMPARE(m_tool.runs(), 1);
    const pid_t pid = pid_t(m_tool.recorded(1, "pid").toLongLong());
    // An unreadable number becomes 0, and kill() with 0 addresses the test's own process group,
    // which would say nothing about the tool.
    QVERIFY(pid > 0);
    // Signal 0 only asks whether the process exists. An ended child that nobody has waited for
    // still exists in this sense, so ESRCH shows that the tool was both ended and reaped.
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(errno, ESRCH);
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::alert.message, "Sending to the server was stopped.");
    QCOMPARE(Module1::alert.icon, 1);
    // The log is shown after a stop too, since the tool may have imported something by then.
    QCOMPARE(m_logsShown, QStringList{"fake run 1\n"});
}

void TestDirectSend::endsBeforeTheTool_data()
{
    QTest::addColumn<WriterEnd>("writer");
    QTest::addColumn<bool>("cancelDialog");
    QTest::addColumn<QString>("password");
    QTest::addColumn<SendEnd>("end");
    QTest::addColumn<int>("dialogs");
    // Whether Send itself leaves an alert. It does so here only for the refused password; after a
    // stopped or failed writer the alert seen in tst_directroads.cpp comes with the Module1 call
    // around the send.
    QTest::addColumn<bool>("alert");
    QTest::newRow("Stop while writing") << WriterEnd::Cancelled << false << "pw" << SendEnd::WriterCancelled << 0
                                        << false;
    QTest::newRow("writer failed") << WriterEnd::Failed << false << "pw" << SendEnd::WriterFailed << 0 << false;
    QTest::newRow("dialog cancelled") << WriterEnd::Finished << true << "pw" << SendEnd::DialogCancelled << 1 << false;
    QTest::newRow("password with a line break")
        << WriterEnd::Finished << false << "pw\nrm" << SendEnd::PasswordRefused << 1 << true;
}

void TestDirectSend::endsBeforeTheTool()
{
    QFETCH(WriterEnd, writer);
    QFETCH(bool, cancelDialog);
    QFETCH(QString, password);
    m_cancelDialog = cancelDialog;
    m_answer.password = password;
    const exportdirect::SendResult result = send(true, writer);
    QTEST(result.end, "end");
    QTEST(m_dialogs, "dialogs");
    QTEST(Module1::alert.pending, "alert");
    // The counts pin the order: the writer runs first, then the dialog, and only an accepted
    // answer leads to the sheet and the tool. Hence the rows with a writer that did not finish
    // expect 0 dialogs.
    QCOMPARE(m_writes, 1);
    QCOMPARE(m_tool.runs(), 0);
    QVERIFY(result.runs.isEmpty());
    QCOMPARE(m_sheets, 0);
    QVERIFY(m_logsShown.isEmpty());
}

void TestDirectSend::noTemporaryFolder()
{
    // A plain file in place of the parent folder makes creating the temporary folder fail whatever
    // rights the test runs with, which removing permissions would not do for root.
    const QString blocker = m_dir->filePath("support");
    QVERIFY(writeText(blocker, "a file where the folder should be"));
    // Cleared first, so that the true found at the end can only come from this send.
    Module1::progress.clse = false;
    const exportdirect::SendResult result = send(true);
    QCOMPARE(result.end, SendEnd::NoTemporaryFiles);
    QCOMPARE(m_writes, 0);
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    QVERIFY(Module1::alert.explanation.contains(blocker));
    QVERIFY(Module1::progress.clse);
}

void TestDirectSend::toolFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    QTest::newRow("both runs refused")
        << "fail"
        << QStringList{"The users file was not taken as a whole: dsimport ended with status 2.",
                       "The groups file was not taken as a whole: dsimport ended with status 2.",
                       "dsimport: authentication failed; nothing was imported"}
        << QStringList{};
    // Only the first run fails in this mode, so the alert must name the users file and stay silent
    // about the groups file that went through.
    QTest::newRow("first run refused records")
        << "failfirst"
        << QStringList{"The users file was not taken as a whole: dsimport ended with status 6.",
                       "dsimport: 1 of 5 records were refused"}
        << QStringList{"The groups file"};
}

void TestDirectSend::toolFailures()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    m_tool.setMode(mode);
    const exportdirect::SendResult result = send(true);
    QCOMPARE(result.end, SendEnd::ToolFailed);
    // A failed first run does not hold back the second; both files are tried and the failures are
    // gathered in one alert.
    QCOMPARE(m_tool.runs(), 2);
    QCOMPARE(Module1::alert.message, "Sending to the server failed.");
    QCOMPARE(Module1::alert.icon, 0);
    for (const QString& s : said)
        QVERIFY2(Module1::alert.explanation.contains(s), qPrintable(Module1::alert.explanation));
    for (const QString& s : notSaid)
        QVERIFY2(!Module1::alert.explanation.contains(s), qPrintable(Module1::alert.explanation));
    // The password that init() puts into m_answer.
    QVERIFY(!Module1::alert.explanation.contains("secret"));
    QCOMPARE(m_logsShown.size(), 1);
}

void TestDirectSend::toolThatCannotStart()
{
    // The folder exists but is empty, so starting the tool fails. The run is still listed in the
    // result, as NotStarted instead of with an exit status.
    QVERIFY(QDir().mkpath(m_dir->filePath("no tools")));
    kit::places::setOverride(kit::places::Place::ToolFolder, m_dir->filePath("no tools"));
    const exportdirect::SendResult result = send(false);
    QCOMPARE(result.end, SendEnd::ToolFailed);
    QCOMPARE(result.runs.size(), 1);
    QCOMPARE(result.runs[0].outcome, exportdirect::ToolRun::Outcome::NotStarted);
    QVERIFY2(Module1::alert.explanation.startsWith("The users file was not sent: dsimport could not be started"),
             qPrintable(Module1::alert.explanation));
}

void TestDirectSend::secondSendMakesTheFilesAgain()
{
    QCOMPARE(send(false).end, SendEnd::Sent);
    QCOMPARE(send(false).end, SendEnd::Sent);
    QCOMPARE(m_tool.runs(), 2);
    QCOMPARE(QFileInfo(m_tool.argv(1).first()).fileName(), "Kavrelund Export.txt");
    QCOMPARE(QFileInfo(m_tool.argv(2).first()).fileName(), "Kavrelund Export.txt");
    // The file name is the same each time, but it lies in a folder made for one send, and both
    // paths are gone afterwards.
    QVERIFY(!QFile::exists(m_tool.argv(1).first()));
    QVERIFY(!QFile::exists(m_tool.argv(2).first()));
}

void TestDirectSend::newestImportLog_data()
{
    // Entries as "name:seconds" (the modification time after a fixed start); a name ending in "/" is a folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("newest wins") << QStringList{"a.log:1", "b.log:3", "c.log:2"} << "b.log";
    // b.log is created first, so the name decides here and not the order of creation.
    QTest::newRow("on equal times the first by name") << QStringList{"b.log:5", "a.log:5"} << "a.log";
    QTest::newRow("letter case ignored") << QStringList{"x.LOG:9", "y.log:1"} << "x.LOG";
    QTest::newRow("other files ignored") << QStringList{"z.txt:9", "y.log:1"} << "y.log";
    QTest::newRow(".log anywhere in the name") << QStringList{"old.log.1:9", "a.log:1"} << "old.log.1";
    // The folder has the later time, 9 against 1, and is passed over all the same.
    QTest::newRow("a folder is no log") << QStringList{"d.log/:9", "a.log:1"} << "a.log";
    QTest::newRow("no log") << QStringList{"a.txt:1"} << "";
}

void TestDirectSend::newestImportLog()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    const QString folder = m_dir->filePath("logs");
    QVERIFY(QDir().mkpath(folder));
    // Times are set explicitly, because files written in quick succession could otherwise share
    // one or differ by chance.
    const time_t base = 1700000000;
    for (const QString& f : files) {
        // "b.log:3" gives the name b.log and, below, the modification time base + 3.
        const QString name = f.section(':', 0, 0);
        const QString path = folder + "/" + name;
        if (name.endsWith('/'))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(writeText(path, name.toUtf8()));
        // utimes() takes the access time first and the modification time second; only the second
        // varies.
        const timeval times[2] = {{base, 0}, {time_t(base + f.section(':', 1).toLongLong()), 0}};
        QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    const exportdirect::ImportLog log = exportdirect::newestImportLog(folder);
    QCOMPARE(log.path.isEmpty() ? QString() : QFileInfo(log.path).fileName(), expected);
    // Each file holds its own name as text, so this shows that the text was read from the file
    // that was chosen.
    QCOMPARE(log.text, expected);
}

void TestDirectSend::importLogReading()
{
    QVERIFY(exportdirect::newestImportLog(m_dir->filePath("missing")).path.isEmpty());
    const QString folder = m_dir->filePath("logs");
    QVERIFY(QDir().mkpath(folder));
    // The byte e9 followed by a blank is not valid UTF-8, so the reader has to take it as Latin-1
    // to arrive at é.
    QVERIFY(writeText(folder + "/latin.log", "caf\xe9 records"));
    QCOMPARE(exportdirect::newestImportLog(folder).text, QString::fromUtf8("café records"));
    // The same word as valid UTF-8: c3 a9 must become one é and not two Latin-1 characters.
    QVERIFY(writeText(folder + "/latin.log", "caf\xc3\xa9 records"));
    QCOMPARE(exportdirect::newestImportLog(folder).text, QString::fromUtf8("café records"));
    // A link to a log counts as that log.
    QVERIFY(QFile::remove(folder + "/latin.log"));
    // The target's name has no .log in it, so it is the link's name that makes it count.
    QVERIFY(writeText(m_dir->filePath("elsewhere.txt"), "linked"));
    QVERIFY(QFile::link(m_dir->filePath("elsewhere.txt"), folder + "/link.log"));
    QCOMPARE(exportdirect::newestImportLog(folder).text, "linked");
}

void TestDirectSend::leftoverFoldersOfEndedSends()
{
    // A send's own folder carries this process's id, so that a later start can tell it from a crashed send's.
    const QString folder = kit::places::temporaryFolder();
    const QString own = QStringLiteral("Send-%1-").arg(QCoreApplication::applicationPid());
    // Stays alive through the whole test and plays the send that is still running.
    exportdirect::TemporaryFiles files;
    QString error, sendFolder;
    QVERIFY2(files.create(&error, &sendFolder), qPrintable(error));
    QVERIFY2(QFileInfo(sendFolder).fileName().startsWith(own), qPrintable(sendFolder));

    // The id of a process that has ended.
    ForkedChild ended;
    // _exit() skips destructors and exit handlers. A normal exit of the child could delete the
    // test's folders and write buffered test output a second time.
    if (ended.inChild())
        ::_exit(0);
    QVERIFY(ended.started());
    // Waiting reaps the child; until then its id would still belong to an existing process.
    QVERIFY(ended.wait() != -1);
    const pid_t gone = ended.pid();
    const QString crashed = QStringLiteral("%1/Send-%2-abc123").arg(folder).arg(gone);
    const QString notASend = folder + QStringLiteral("/Send-notes");
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    // The first has the full name pattern with an ended id, the second only the prefix without an
    // id, and the third lies elsewhere as the target of the link.
    for (const QString& dir : {crashed, notASend, outside}) {
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(writeText(dir + QStringLiteral("/Kavrelund Export.txt"), "secret records\n"));
    }
    // The name alone would mark this as a leftover of the ended process, so being a link is all
    // that keeps it.
    const QString link = QStringLiteral("%1/Send-%2-link00").arg(folder).arg(gone);
    QVERIFY(QFile::link(outside, link));

    // Only the crashed send's folder counts as removed.
    QCOMPARE(exportdirect::removeLeftoverFolders(), 1);
    QVERIFY(!QFileInfo::exists(crashed));
    // A send still running, a folder that is no send's and a link stay, and nothing is removed through the link.
    QVERIFY(QFileInfo::exists(files.mainPath()));
    QVERIFY(QFileInfo::exists(notASend + QStringLiteral("/Kavrelund Export.txt")));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/Kavrelund Export.txt")));

    // What was rightly kept must go now, because cleanup() expects the temporary folder to be
    // empty. The folder "outside" is not in it and disappears with m_dir.
    files.remove();
    QVERIFY(QDir(notASend).removeRecursively());
    QVERIFY(QFile::remove(link));
}

// A QCoreApplication is enough, since sheet, dialog and log window are replaced by callbacks.
QTEST_GUILESS_MAIN(TestDirectSend)
#include "tst_directsend.moc"
