// The computers export and the direct sends as the administrator takes them through the main window: a computers
// list imported through the import window, "Setup…", "Preview…" and "Export…" for computers, and "Send to
// Server…" for computers and for users, answered in the server dialog and stopped on the progress sheet. The sends
// run a stand-in dsimport that records how it was run, and the real directory tools, whose node is read back with
// dsexport. No case leaves a temporary file behind.
#include "../../../import/ui/ImportTestSupport.h"
#include "../DirectTestSupport.h"
#include "TestData.h"
#include "app/services/ProgressBox.h"
#include "app/Window1.h"
#include "export/direct/ComputersExport.h"
#include "export/direct/ServerDirect.h"
#include "export/direct/ui/MacOSXSComputerSetup.h"
#include "export/direct/ui/ServerDirectDialog.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "accounts/RowLoop.h"
#include "import/ui/ImportUsers.h"
#include "kit/CoopThread.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace directtest;

namespace {

const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/export/direct/");
const QString UsersFixtures = QStringLiteral(KAV_TEST_DATA_DIR "/export/server/export/");
const QString Node = QStringLiteral("/LDAPv3/127.0.0.1");

QStringList previewRow(const kit::GridBox* list, int row)
{
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c)
        cells << list->cell(row, c);
    return cells;
}

} // namespace

class TestDirectWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase() { resetApplication(m_appDir); }

    void previewFillsTheList();
    void exportWritesTheFiles();
    void exportCancelledWritesNothing();
    void stopWhileExporting();
    void sendAnswers_data();
    void sendAnswers();
    void sendStoppedDuringARun();
    void sendStoppedWhileWriting();
    void usersSendAsksForTheMasterPassword();
    void sendsReachTheNode();

private:
    // The computers list imported through the import window, and the computers set-up confirmed with groups on.
    void importComputers();
    // Imports a tab-delimited file with a heading line, its columns matched to the headings given.
    void importFile(const QString& path, const QStringList& headings);
    // "Send to Server…" with the server dialog answered as given (or left to the staged action).
    void send(const exportdirect::serverdialog::Fields& answer, bool cancel = false);
    bool writeGolden() const { return qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN"); }
    void compareWithGolden(const QByteArray& written, const QString& name);
    Records exported(const QString& recordType, QString* error);
    QString temporaryFolder() const { return kit::places::temporaryFolder(); }

    QTemporaryDir m_appDir;
    std::unique_ptr<QTemporaryDir> m_work;
    FakeTool m_tool;
};

void TestDirectWindow::init()
{
    startApplication(m_appDir);
    m_work = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_work->filePath("home").toUtf8());
    kit::places::setOverride(kit::places::Place::TemporaryFolder, m_work->filePath("support/Kavrelund"));
    QVERIFY(m_tool.install(m_work->filePath("fake"), "ok"));
    ServerDirect::init();
    Module1::alert = Module1::AlertSlot();
    Window1::instance().show();
}

void TestDirectWindow::cleanup()
{
    Module1::setEventPump({});
    // However the case ended, the sheet and the dialogs are gone and no file of a send is left.
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
    QVERIFY(!ServerDirectDialog::existing());
    QVERIFY(!MacOSXSComputerSetup::existing());
    const QString folder = temporaryFolder();
    if (QFileInfo(folder).isDir())
        QCOMPARE(entries(folder), QStringList());
    resetImport();
}

void TestDirectWindow::importFile(const QString& path, const QStringList& headings)
{
    stageSourceSheet("TextButton", false, 0);
    kit::dialogs::stageOpenFile(path);
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    QVERIFY(importWindow);
    importWindow->TabRadio()->click();
    // The window keeps the box from the import before.
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    for (const QString& h : headings)
        importWindow->AddItem(h);
    importWindow->OKButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
}

void TestDirectWindow::importComputers()
{
    importFile(Fixtures + "computers.txt",
               {"Computer Name", "Ethernet Address", "Group(s)", "Keywords separated by ,", "Comment"});
    QCOMPARE(Module1::numofusers, 5);
    Window1& main = Window1::instance();
    main.ExportSelPopup()->setListIndex(1);
    QVERIFY(!main.CreateButton()->isEnabled());
    kit::dialogs::stageWindow("MacOSXSComputerSetup", [](kit::Window* w) {
        auto* setup = static_cast<MacOSXSComputerSetup*>(w);
        setup->ComputerListExportCheckbox()->click();
        setup->OKButton()->click();
    });
    main.SetupButton()->click();
    QVERIFY(Module1::DORURExportGroups);
    QVERIFY(main.CreateButton()->isEnabled());
    QVERIFY(main.previewbutton()->isEnabled());
    QVERIFY(main.ExportToServerButton()->isEnabled());
}

void TestDirectWindow::send(const exportdirect::serverdialog::Fields& answer, bool cancel)
{
    kit::dialogs::stageWindow("ServerDirectDialog", [answer, cancel](kit::Window* w) {
        auto* d = static_cast<ServerDirectDialog*>(w);
        // The sheet of the writing has gone before the dialog shows.
        QVERIFY(!ProgressBox::existing());
        d->DirectoryNodePathField()->setText(answer.nodePath);
        d->DirectoryUsernameField()->setText(answer.username);
        d->PasswordField()->setText(answer.password);
        d->DuplicateHandlingMenu()->setListIndex(answer.duplicateHandling);
        (cancel ? d->CancelButton() : d->OKButton())->click();
    });
    Window1::instance().ExportToServerButton()->click();
}

void TestDirectWindow::compareWithGolden(const QByteArray& written, const QString& name)
{
    if (writeGolden()) {
        QFile f(Fixtures + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(written);
    }
    QCOMPARE(written, readFile(Fixtures + name));
}

Records TestDirectWindow::exported(const QString& recordType, QString* error)
{
    const QString out = m_work->filePath("export.txt");
    QFile::remove(out);
    QProcess p;
    p.start(QStringLiteral(KAV_BIN_DIR "/dsexport"), {out, Node, recordType});
    if (!p.waitForFinished(kTestWaitMs) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return recordsOf(readFile(out), error);
}

void TestDirectWindow::previewFillsTheList()
{
    importComputers();
    Window1& main = Window1::instance();
    kit::GridBox* list = main.PreVWindowListBox();
    // What the preview of another kind left.
    list->setColumnCount(8);
    list->setHeadings({"a", "b", "c", "d", "e", "f", "g", "h"});
    list->addRow({"old"});
    for (int pass = 0; pass < 2; ++pass) {
        main.previewbutton()->click();
        QCOMPARE(list->columnCount(), 4);
        QCOMPARE(list->headings(), (QStringList{"Computer Name", "Ethernet Address", "Comment", "Keywords"}));
        QCOMPARE(list->columnWidths(), QString("200,200,200,200"));
        QCOMPARE(list->rowCount(), 5);
        QCOMPARE(previewRow(list, 0), (QStringList{"lab-01", R"(00\:11\:22\:33\:44\:55)", "Cart 1, left", ""}));
        // An address without colons stays as it is.
        QCOMPARE(previewRow(list, 2), (QStringList{"lab:03", "0011.2233.4457", "<igroup> desk", ""}));
        QCOMPARE(previewRow(list, 1),
                 (QStringList{"lab-02", R"(00\:11\:22\:33\:44\:56)", R"(has \, one)", "math,science"}));
    }
    QCOMPARE(UsersModule::EthernetAddress[1], R"(00\:11\:22\:33\:44\:55)");
    // No sheet, no file, and the tab stays where it was.
    QVERIFY(!ProgressBox::existing());
    QCOMPARE(main.ExportTabPanel()->value(), 0);
}

void TestDirectWindow::exportWritesTheFiles()
{
    importComputers();
    const QString file = m_work->filePath("labs.txt");
    kit::dialogs::stageSaveFile(file);
    Window1::instance().CreateButton()->click();
    const kit::dialogs::Request asked = kit::dialogs::requests().last();
    QCOMPARE(asked.kind, kit::dialogs::Kind::SaveFile);
    QCOMPARE(asked.detail, QString("computers.txt"));
    QCOMPARE(asked.fileTypes, QString("text"));
    QVERIFY(ProgressBox::existing());
    ThreadMOSXSC* worker = Module1::lastComputersExportThread();
    QVERIFY(worker);
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 20000);
    QCOMPARE(worker->result(), Module1::ComputersExportEnd::Finished);
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
    compareWithGolden(readFile(file), "computers-road.expected");
    compareWithGolden(readFile(m_work->filePath("labs-groups.txt")), "computers-road-groups.expected");
    QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
}

void TestDirectWindow::exportCancelledWritesNothing()
{
    importComputers();
    kit::dialogs::stageSaveFile(QString());
    Window1::instance().CreateButton()->click();
    ThreadMOSXSC* worker = Module1::lastComputersExportThread();
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), kTestWaitMs);
    QCOMPARE(worker->result(), Module1::ComputersExportEnd::NoTarget);
    QCOMPARE(entries(m_work->path()), QStringList{"fake"});
    QVERIFY(!Module1::alert.pending);
}

void TestDirectWindow::stopWhileExporting()
{
    importComputers();
    const QString file = m_work->filePath("labs.txt");
    kit::dialogs::stageSaveFile(file);
    Window1::instance().CreateButton()->click();
    // The worker begins on a later pass of the event loop: Stop on the sheet comes before its first row.
    ProgressBox* sheet = ProgressBox::existing();
    QVERIFY(sheet);
    sheet->PushButton1()->click();
    ThreadMOSXSC* worker = Module1::lastComputersExportThread();
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), kTestWaitMs);
    QCOMPARE(worker->result(), Module1::ComputersExportEnd::Cancelled);
    QVERIFY(Module1::ThreadCancelled);
    // Nothing was written, and the administrator is told so.
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(m_work->filePath("labs-groups.txt")));
    QCOMPARE(entries(m_work->path()), QStringList{"fake"});
    QCOMPARE(Module1::alert.message, QStringLiteral("The export was stopped."));
}

// "Send to Server…" for computers with the stand-in tool: what the dialog's answer makes of the runs.
void TestDirectWindow::sendAnswers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("logShown");
    QTest::newRow("Cancel sends nothing") << "ok" << true << 0 << "" << false;
    QTest::newRow("OK: the file and the groups file") << "ok" << false << 2 << "" << true;
    QTest::newRow("a wrong password is a failure") << "fail" << false << 2 << "Sending to the server failed." << true;
}

void TestDirectWindow::sendAnswers()
{
    QFETCH(QString, mode);
    QFETCH(bool, cancel);
    QFETCH(int, runs);
    QFETCH(QString, alert);
    QFETCH(bool, logShown);
    importComputers();
    m_tool.setMode(mode);
    const exportdirect::serverdialog::Fields answer{R"(/LDAPv3/my server;$(id))", "ad'min `x`", R"(p w"$HOME;|)", 2};
    send(answer, cancel);
    QCOMPARE(m_tool.runs(), runs);
    QCOMPARE(ServerDirect::Cancel, cancel);
    QCOMPARE(Module1::alert.message, alert);
    Window1& main = Window1::instance();
    QCOMPARE(main.ExportTabPanel()->value(), logShown ? 1 : 0);
    QCOMPARE(main.SendtoServerLogTextArea()->text(), logShown ? QString("fake run 2\r") : QString());
    QCOMPARE(UsersModule::EthernetAddress[5], R"(00\:11\:22\:33\:44\:59)");
    for (int run = 1; run <= runs; ++run) {
        // Every value one argument, exactly as typed; the password on standard input alone.
        const QStringList argv = m_tool.argv(run);
        QCOMPARE(argv.mid(1), (QStringList{answer.nodePath, "M", "--username", answer.username}));
        QCOMPARE(QFileInfo(argv.at(0)).fileName(), run == 1 ? "Kavrelund Export.txt" : "Kavrelund Groups Export.txt");
        QCOMPARE(m_tool.stdinLine(run), answer.password.toUtf8());
        QCOMPARE(m_tool.recorded(run, "mode"), "600");
        QCOMPARE(m_tool.recorded(run, "dirmode"), "700");
        compareWithGolden(m_tool.file(run), run == 1 ? "computers-road.expected" : "computers-road-groups.expected");
    }
    // A second send offers what was confirmed last.
    kit::dialogs::stageWindow("ServerDirectDialog", [cancel, answer](kit::Window* w) {
        auto* d = static_cast<ServerDirectDialog*>(w);
        const exportdirect::serverdialog::Fields expected = cancel ? exportdirect::serverdialog::Fields{Node, "diradmin", "", 0} : answer;
        QCOMPARE(d->DirectoryNodePathField()->text(), expected.nodePath);
        QCOMPARE(d->DirectoryUsernameField()->text(), expected.username);
        QCOMPARE(d->PasswordField()->text(), expected.password);
        QCOMPARE(d->DuplicateHandlingMenu()->listIndex(), expected.duplicateHandling);
        d->CancelButton()->click();
    });
    main.ExportToServerButton()->click();
    QCOMPARE(m_tool.runs(), runs);
}

void TestDirectWindow::sendStoppedDuringARun()
{
    importComputers();
    m_tool.setMode("hang");
    bool busy = false;
    QString step;
    QTimer watcher;
    // Once the tool runs (it has left its pid) and the sheet shows the step without measurable progress, Stop as
    // a person would. The stand-in hangs until it is ended, so that moment always comes.
    connect(&watcher, &QTimer::timeout, this, [&] {
        ProgressBox* sheet = ProgressBox::existing();
        if (!sheet || !QFile::exists(m_tool.path(1, "pid")) || !sheet->PushButton1()->isEnabled())
            return;
        kit::ProgressBar* bar = sheet->ProgressBar1();
        busy = bar->minimum() == 0 && bar->maximum() == 0 && bar->value() == -1;
        step = sheet->folderfield()->text();
        if (busy)
            sheet->PushButton1()->click();
    });
    watcher.start(20);
    send({Node, "diradmin", "secret", 0});
    watcher.stop();
    QVERIFY(busy);
    QCOMPARE(step, QString("Sending to Server..."));
    // The tool was ended, and no second run began.
    QCOMPARE(m_tool.runs(), 1);
    const pid_t pid = pid_t(m_tool.recorded(1, "pid").toLongLong());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(Module1::alert.message, QString("Sending to the server was stopped."));
    QCOMPARE(Window1::instance().SendtoServerLogTextArea()->text(), QString("fake run 1\r"));
}

void TestDirectWindow::sendStoppedWhileWriting()
{
    importComputers();
    kit::dialogs::clearRequests();
    // Stop on the sheet of the writing at the first turn of the events, before the worker's first row.
    bool pressed = false;
    Module1::setEventPump([&pressed] {
        if (ProgressBox* sheet = ProgressBox::existing(); sheet && !pressed) {
            pressed = true;
            sheet->PushButton1()->click();
        }
        kit::DoEvents();
    });
    Window1::instance().ExportToServerButton()->click();
    Module1::setEventPump({});
    QVERIFY(pressed);
    QVERIFY(Module1::ThreadCancelled);
    QCOMPARE(m_tool.runs(), 0);
    for (const kit::dialogs::Request& r : kit::dialogs::requests())
        QVERIFY(r.title != "ServerDirectDialog");
    QCOMPARE(Window1::instance().ExportTabPanel()->value(), 0);
}

void TestDirectWindow::usersSendAsksForTheMasterPassword()
{
    Module1::concformat = "<f0> <l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::pwformulation = "<aw><n2>";
    Module1::oip = false;
    importFile(UsersFixtures + "mainroad.txt",
               {"First Name", "Last Name", "Password", "Group(s)", "Comment", "Email Address", "Phone Number"});
    Window1& main = Window1::instance();
    main.ExportSelPopup()->setListIndex(0);
    kit::dialogs::stageWindow("MacOSXSSetup",
                              [](kit::Window* w) { static_cast<MacOSXSSetup*>(w)->OKButton()->click(); });
    main.SetupButton()->click();
    QVERIFY(main.ExportToServerButton()->isEnabled());
    kit::dialogs::clearRequests();

    // Without the master password nothing is written and no dialog asks for the server.
    main.ExportToServerButton()->click();
    for (const kit::dialogs::Request& r : kit::dialogs::requests())
        QVERIFY(r.title != "ServerDirectDialog");
    QCOMPARE(m_tool.runs(), 0);

    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");
    send({Node, "diradmin", "secret", 4});
    QCOMPARE(m_tool.runs(), 1);
    QCOMPARE(m_tool.argv(1).at(2), QString("N"));
    QCOMPARE(lines(m_tool.file(1)).size(), 5);
    QVERIFY(lines(m_tool.file(1)).at(1).startsWith("asmith:"));
    QCOMPARE(main.SendtoServerLogTextArea()->text(), QString("fake run 1\r"));
}

// The real directory tools: what the window sends is in the node afterwards, users with their groups and
// computers with theirs.
void TestDirectWindow::sendsReachTheNode()
{
    qputenv("KAVRELUND_DIRECTORY_DATA", m_work->filePath("data").toUtf8());
    kit::places::setOverride(kit::places::Place::ToolFolder, QStringLiteral(KAV_BIN_DIR));
    kit::places::setOverride(kit::places::Place::ImportExportLogFolder,
                             m_work->filePath("home/Library/Logs/ImportExport"));
    // The stand-in directory's administrator, as it makes itself on first use.
    const exportdirect::serverdialog::Fields admin{Node, "admin", "admin", 0};

    importComputers();
    send(admin);
    QVERIFY2(Module1::alert.message.isEmpty(), qPrintable(Module1::alert.explanation));
    QString error;
    const Records computers = exported("dsRecTypeStandard:Computers", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(computers.keys(), (QStringList{"lab,04", "lab-01", "lab-02", "lab-05", "lab:03"}));
    QCOMPARE(computers.value("lab-01").value("ENetAddress"), QStringList{"00:11:22:33:44:55"});
    QCOMPARE(computers.value("lab-01").value("Comment"), QStringList{"Cart 1, left"});
    // Tag text in a comment of the list is text, as the list has it.
    QCOMPARE(computers.value("lab:03").value("Comment"), QStringList{"<igroup> desk"});
    QCOMPARE(computers.value("lab-02").value("Keywords"), (QStringList{"math", "science"}));
    const Records computerGroups = exported("dsRecTypeStandard:ComputerGroups", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(computerGroups.keys(), (QStringList{"Library", "Room 5A"}));
    QCOMPARE(computerGroups.value("Room 5A").value("GroupMembership"), (QStringList{"lab-01", "lab-02", "lab-05"}));
    QVERIFY(Window1::instance().SendtoServerLogTextArea()->text().contains("Finished with exit status 0"));

    Module1::concformat = "<f0> <l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::pwformulation = "<aw><n2>";
    Module1::oip = false;
    importFile(UsersFixtures + "mainroad.txt",
               {"First Name", "Last Name", "Password", "Group(s)", "Comment", "Email Address", "Phone Number"});
    Window1& main = Window1::instance();
    main.ExportSelPopup()->setListIndex(0);
    // The settings of the users export's own road, whose files are pinned: the node must hold their records.
    kit::dialogs::stageWindow("MacOSXSSetup", [](kit::Window* window) {
        auto* setup = static_cast<MacOSXSSetup*>(window);
        setup->CreateUIDbox()->setChecked(true);
        setup->UIDStartField()->setText("1025");
        setup->GIDField()->setText("20");
        setup->SharepointField()->setText("/Users/");
        setup->GroupExportCheckbox()->setChecked(true);
        setup->GIDStartField()->setText("1000");
        setup->GroupExportListBox()->item(0, 0)->setText("Pupils");
        setup->GroupExportListBox()->item(0, 1)->setText("");
        setup->CommentField()->clear();
        setup->OKButton()->click();
    });
    main.SetupButton()->click();
    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");
    Module1::alert = Module1::AlertSlot();
    send(admin);
    QVERIFY2(Module1::alert.message.isEmpty(), qPrintable(Module1::alert.explanation));
    const struct
    {
        QString type;
        QString golden;
    } kinds[] = {{"dsRecTypeStandard:Users", "mainroad-users.expected"},
                 {"dsRecTypeStandard:Groups", "mainroad-groups.expected"}};
    for (const auto& kind : kinds) {
        const Records read = exported(kind.type, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const Records written = recordsOf(readFile(UsersFixtures + kind.golden), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(read.keys(), written.keys());
        for (auto it = written.begin(); it != written.end(); ++it) {
            for (auto a = it->begin(); a != it->end(); ++a)
                QCOMPARE(read.value(it.key()).value(a.key()), a.value());
        }
    }
    // The computers sent before are still there.
    QCOMPARE(exported("dsRecTypeStandard:Computers", &error).size(), 5);
}

QTEST_MAIN(TestDirectWindow)
#include "tst_directwindow.moc"
