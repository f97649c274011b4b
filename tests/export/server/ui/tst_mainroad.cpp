// The main road of the users export, as an administrator takes it: a delimited file imported through the import
// window, the batch settings stored by the set-up window, "Export…" with the master password, and the files the
// worker writes handed to the directory tools, which take them and give the same records back.
#include "../../../import/ui/ImportTestSupport.h"
#include "../ExportTestTable.h"
#include "TestData.h"
#include "app/services/ProgressBox.h"
#include "app/Window1.h"
#include "ds/DsImport.h"
#include "export/server/ExportThread.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "import/ui/ImportUsers.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/export/server/export/");
const QString Node = QStringLiteral("/LDAPv3/127.0.0.1");

// The records of a directory import file by record name: each attribute of the header with its values.
using Records = QMap<QString, QMap<QString, QStringList>>;

// On a parse failure the map comes back empty and `error` holds the text. On success `error` is
// left untouched, so callers start with an empty string and can pass the same one to several
// calls. Records are keyed by name, so their order in the file is lost and a repeated name keeps
// only its last record.
Records recordsOf(const QByteArray& file, QString* error)
{
    ds::ParsedFile parsed;
    ds::FileError fileError;
    if (!ds::parseDirectoryFile(file, &parsed, &fileError)) {
        *error = fileError.text();
        return {};
    }
    Records records;
    for (qsizetype r = 0; r < parsed.records.size(); ++r) {
        QMap<QString, QStringList> attributes;
        for (const QString& a : parsed.attributes)
            attributes.insert(a, parsed.values(r, a));
        records.insert(QString::fromUtf8(parsed.records[r].name), attributes);
    }
    return records;
}

} // namespace

// Qt Test runs the slots in declaration order within one object, so both tests share the Module1
// statics and the two temporary directories. The first test compares the full set of record names
// the directory returns. A test that imports other records must therefore come after it, as the
// second one does, looking up its records by name.
class TestMainRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startApplication(m_appDir); }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_appDir);
    }
    void importSetUpExportAndSend();
    void replacementChainReachesTheDirectory();

private:
    struct Run
    {
        // A tool that does not start or finish in time returns a default Run, so the -1 makes the
        // callers' `status == 0` checks fail.
        int status = -1;
        QByteArray err;
    };
    Run tool(const QString& name, const QStringList& arguments, const QByteArray& input = {});

    QTemporaryDir m_appDir;
    QTemporaryDir m_work;
};

// Runs one of the built tools to its end, blocking the test. The home and data paths go into the
// child's environment only, and they are the same for every call, so dsexport works on the same
// data path as the dsimport before it.
TestMainRoad::Run TestMainRoad::tool(const QString& name, const QStringList& arguments, const QByteArray& input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_work.filePath("home"));
    env.insert("KAVRELUND_DIRECTORY_DATA", m_work.filePath("data"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KAV_BIN_DIR "/") + name, arguments);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // Closing the channel after the write gives the tool an end of file once the input is through.
    // A tool that reads to the end would otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(kTestWaitMs))
        return {};
    return {p.exitCode(), p.readAllStandardError()};
}

void TestMainRoad::importSetUpExportAndSend()
{
    Window1& main = Window1::instance();
    Module1::concformat = "<f0> <l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::pwformulation = "<aw><n2>";
    Module1::oip = false;

    // Import.
    stageSourceSheet("TextButton", false, 0);
    // Staged before the call that opens the dialog, because the answer has to be waiting when
    // ImportUsers asks for a file.
    kit::dialogs::stageOpenFile(Fixtures + "mainroad.txt");
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    QVERIFY(importWindow);
    importWindow->TabRadio()->click();
    importWindow->IgnoreCheckbox()->click();
    for (const char* h :
         {"First Name", "Last Name", "Password", "Group(s)", "Comment", "Email Address", "Phone Number"})
        importWindow->AddItem(h);
    importWindow->OKButton()->click();
    // The import is not finished when the click returns, so the test polls until the window is
    // gone and only then counts the users. `importWindow` must not be used after this point.
    QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
    QCOMPARE(Module1::numofusers, 4);

    // Set-up: user IDs from 1025, the groups file with one explicit group, homes under /Users/ by short name.
    kit::dialogs::stageWindow("MacOSXSSetup", [](kit::Window* window) {
        // The cast is unchecked and relies on the window name given to stageWindow matching this
        // class.
        auto* setup = static_cast<MacOSXSSetup*>(window);
        setup->CreateUIDbox()->setChecked(true);
        setup->UIDStartField()->setText("1025");
        setup->GIDField()->setText("20");
        setup->SharepointField()->setText("/Users/");
        setup->GroupExportCheckbox()->setChecked(true);
        setup->GIDStartField()->setText("1000");
        setup->GroupExportListBox()->item(0, 0)->setText("Pupils");
        setup->GroupExportListBox()->item(0, 1)->setText("");
        setup->OKButton()->click();
    });
    main.ExportSelPopup()->setListIndex(0);
    main.SetupButton()->click();
    // The settings are read back from the modules, not from the window, to show that OK stored
    // them.
    QVERIFY(Module1::DORURExportGroups);
    QCOMPARE(UsersModule::MOSXGroups, QStringList{"Pupils"});
    QVERIFY(main.CreateButton()->isEnabled());

    // Export.
    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");
    const QString usersFile = m_work.filePath("pupils.txt");
    kit::dialogs::stageSaveFile(usersFile);
    main.CreateButton()->click();
    ThreadDORUR* worker = Module1::lastUsersExportThread();
    QVERIFY(worker);
    // The result is read only after the worker has stopped. The progress box goes away separately,
    // so it gets its own wait below.
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 20000);
    QCOMPARE(worker->result(), Module1::UsersExportEnd::Finished);
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
    QCOMPARE(kit::dialogs::requests().last().detail, "mainroad.txt");

    // No dialog was staged for this name. The export derives it from the users file, so pupils.txt
    // gives pupils-groups.txt beside it.
    const QString groupsFile = m_work.filePath("pupils-groups.txt");
    const QByteArray users = exporttest::readFile(usersFile);
    const QByteArray groups = exporttest::readFile(groupsFile);
    // With the variable set, this run's output replaces the expected files, and the two
    // comparisons below then match by construction. The QFile objects end with this block, which
    // flushes and closes them before the files are read again.
    if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
        QFile a(Fixtures + "mainroad-users.expected"), b(Fixtures + "mainroad-groups.expected");
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write(users);
        b.write(groups);
    }
    QCOMPARE(users, exporttest::readFile(Fixtures + "mainroad-users.expected"));
    QCOMPARE(groups, exporttest::readFile(Fixtures + "mainroad-groups.expected"));

    // The directory takes both files, and gives the same records back.
    for (const QString& f : {usersFile, groupsFile}) {
        const Run r = tool("dsimport", {f, Node, "O", "--username", "admin"}, "admin\n");
        QVERIFY2(r.status == 0, r.err.constData());
    }
    const struct
    {
        QString type;
        QByteArray written;
    } kinds[] = {{"dsRecTypeStandard:Users", users}, {"dsRecTypeStandard:Groups", groups}};
    for (const auto& kind : kinds) {
        const QString out = m_work.filePath("export.txt");
        // Both passes export to the same path. Without the removal, the groups pass could read the
        // users left by the first one.
        QFile::remove(out);
        const Run r = tool("dsexport", {out, Node, kind.type});
        QVERIFY2(r.status == 0, r.err.constData());
        QString error;
        const Records written = recordsOf(kind.written, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const Records read = recordsOf(exporttest::readFile(out), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // QMap keys are sorted, so the directory may return records in another order, but a
        // missing or additional name fails.
        QCOMPARE(read.keys(), written.keys());
        // Only attributes that were written are compared, so others the directory adds are
        // ignored. A written attribute that is missing reads as an empty list and fails unless its
        // written list was empty too.
        for (auto it = written.begin(); it != written.end(); ++it) {
            for (auto a = it->begin(); a != it->end(); ++a)
                QCOMPARE(read.value(it.key()).value(a.key()), a.value());
        }
    }
}

// A school builds addresses from replacement values: the batch comment "<replacetag1>" takes each row's value, and
// the tags after it in the replacement's order fill what that value holds ("<uname>@school.org" is the user's
// address, "<replacetag2>" the row's second value, "afp://" escaped for the file), while an earlier tag ("<org>") and
// character tags stay text, and a value the roster gives a column of its own (a title holding tags) is written as
// given. The directory's import tool takes the file and gives the same values back.
void TestMainRoad::replacementChainReachesTheDirectory()
{
    Window1& main = Window1::instance();
    // The two formats show up separately in the results: the record is named "asmith", while
    // `<uname>` in its comment becomes "AnnSmith", without the space the first test's format has.
    Module1::concformat = "<f0><l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::pwformulation = "<aw><n2>";
    Module1::oip = false;

    stageSourceSheet("TextButton", false, 0);
    kit::dialogs::stageOpenFile(Fixtures + "replacement-chain.txt");
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    QVERIFY(importWindow);
    importWindow->TabRadio()->click();
    // A click toggles the box, and the earlier import may have left it checked, so it is clicked
    // only when unchecked.
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    for (const char* h : {"First Name", "Last Name", "Organization", "<replacetag1>", "<replacetag2>", "Title"})
        importWindow->AddItem(h);
    importWindow->OKButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
    QCOMPARE(Module1::numofusers, 4);

    kit::dialogs::stageWindow("MacOSXSSetup", [](kit::Window* window) {
        auto* setup = static_cast<MacOSXSSetup*>(window);
        setup->CreateUIDbox()->setChecked(true);
        setup->UIDStartField()->setText("1025");
        setup->GIDField()->setText("20");
        setup->SharepointField()->setText("");
        setup->CommentField()->setText("<replacetag1>");
        setup->GroupExportCheckbox()->setChecked(false);
        setup->OKButton()->click();
    });
    main.ExportSelPopup()->setListIndex(0);
    main.SetupButton()->click();
    // The batch setting keeps the tag as text; the replacement by each row's value shows only in
    // the exported records.
    QCOMPARE(Module1::CommentBatch, QStringLiteral("<replacetag1>"));

    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");
    const QString usersFile = m_work.filePath("chain.txt");
    kit::dialogs::stageSaveFile(usersFile);
    main.CreateButton()->click();
    ThreadDORUR* worker = Module1::lastUsersExportThread();
    QVERIFY(worker);
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 20000);
    QCOMPARE(worker->result(), Module1::UsersExportEnd::Finished);
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
    const QByteArray users = exporttest::readFile(usersFile);
    if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
        QFile golden(Fixtures + "replacement-chain-users.expected");
        QVERIFY(golden.open(QIODevice::WriteOnly));
        golden.write(users);
    }
    QCOMPARE(users, exporttest::readFile(Fixtures + "replacement-chain-users.expected"));

    const Run imported = tool("dsimport", {usersFile, Node, "O", "--username", "admin"}, "admin\n");
    QVERIFY2(imported.status == 0, imported.err.constData());
    // The file names differ from the first test's because both tests write into the same
    // directory.
    const QString out = m_work.filePath("chain-export.txt");
    QFile::remove(out);
    const Run exported = tool("dsexport", {out, Node, "dsRecTypeStandard:Users"});
    QVERIFY2(exported.status == 0, exported.err.constData());
    QString error;
    const Records read = recordsOf(exporttest::readFile(out), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An unknown record or attribute yields an empty list, so a lost value shows up as a failed
    // comparison with the one-element lists below.
    const auto comment = [&](const char* name) { return read.value(name).value("dsAttrTypeStandard:Comment"); };
    const auto title = [&](const char* name) { return read.value(name).value("dsAttrTypeStandard:JobTitle"); };
    QCOMPARE(comment("asmith"), QStringList{"AnnSmith@school.org"});
    QCOMPARE(comment("bjones"), QStringList{"<org>/bjones"});
    // The colon is escaped in the file and has to come back plain after the import and export.
    QCOMPARE(comment("zlind"), QStringList{"afp://mail/zlind"});
    QCOMPARE(comment("dlee"), QStringList{"<org> a<tab>b:c"});
    // The tag that is replaced in the comment stays literal here, because the title comes from its
    // own column.
    QCOMPARE(title("asmith"), QStringList{"Head of <replacetag1>"});
    QCOMPARE(title("bjones"), QStringList{"<uname>"});
}

QTEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
