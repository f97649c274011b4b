// No account is lost between the table and the directory. Each way in which the duplicate checks once let a name
// through twice is taken as an administrator takes it: a file imported through the import window, the templates,
// the options of the "Duplicates" tab, the set-up window and "Export…"; the file the worker writes is handed to the
// directory tools and its accounts counted. Either the export stops and says why, or every account it writes
// reaches the directory.
#include "../../../import/ui/ImportTestSupport.h"
#include "../ExportTestTable.h"
#include "TestData.h"
#include "app/Window1.h"
#include "app/services/ProgressBox.h"
#include "ds/DsImport.h"
#include "export/server/ExportThread.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "import/ui/ImportUsers.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/export/server/export/");
const QString Node = QStringLiteral("/Local/Default");

QString shown(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('|'));
}

// The values of one attribute of every record of a directory import file.
QList<QStringList> valuesOf(const QByteArray& file, const QString& attribute, QString* error)
{
    ds::ParsedFile parsed;
    ds::FileError fileError;
    if (!ds::parseDirectoryFile(file, &parsed, &fileError)) {
        *error = fileError.text();
        return {};
    }
    QList<QStringList> values;
    for (qsizetype r = 0; r < parsed.records.size(); ++r)
        values.append(parsed.values(r, attribute));
    return values;
}

} // namespace

class TestNoAccountLost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startApplication(m_appDir); }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_appDir);
    }
    void everyAccountReachesTheDirectory_data();
    void everyAccountReachesTheDirectory();
    void withRepeatsTheLogOffersWhatWorks_data();
    void withRepeatsTheLogOffersWhatWorks();

private:
    int tool(const QString& name, const QStringList& arguments, const QString& data, QByteArray* err);
    void importFixture(const QString& fixture, const QStringList& headings);

    QTemporaryDir m_appDir;
    QTemporaryDir m_work;
};

int TestNoAccountLost::tool(const QString& name, const QStringList& arguments, const QString& data, QByteArray* err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_work.filePath("home"));
    env.insert("KAVRELUND_DIRECTORY_DATA", data);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KAV_BIN_DIR "/") + name, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    p.write("admin\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(kTestWaitMs))
        return -1;
    *err = p.readAllStandardError();
    return p.exitCode();
}

void TestNoAccountLost::importFixture(const QString& fixture, const QStringList& headings)
{
    stageSourceSheet("TextButton", false, 0);
    kit::dialogs::stageOpenFile(Fixtures + fixture);
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    QVERIFY(importWindow);
    importWindow->TabRadio()->click();
    // The box keeps its state from one import to the next: ticked once, it stays.
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    for (const QString& h : headings)
        importWindow->AddItem(h);
    importWindow->OKButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
}

void TestNoAccountLost::everyAccountReachesTheDirectory_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QString>("userTemplate");
    QTest::addColumn<QString>("shortTemplate");
    QTest::addColumn<bool>("checkInternally");
    QTest::addColumn<bool>("appendNumbers");
    QTest::addColumn<bool>("moreOrderly");
    QTest::addColumn<int>("accounts");      // written and kept by the directory; 0: the export stops
    QTest::addColumn<QString>("why");       // what the Duplicates tab (or the alert) says when it stops, CR as "|"
    QTest::addColumn<QList<int>>("marked"); // the grid rows (from 0) marked for mending when it stops; empty: unchecked

    const QStringList names{"First Name", "Last Name"};
    const QStringList logins{"Username", "Short Name"};
    // Three accounts of each person: a short name without the repeat number would be the name of all three.
    QTest::newRow("repeats, short names without the repeat number")
        << "repeats.txt" << names << "<f0> <l0><r3>"
        << "<f1><l0>" << true << false << false << 0
        << "||Short Name: aberg (Full Name: Ann Berg), row 1, repeats 1 to 3| is the Short Name of every repeat"
        << QList<int>();
    QTest::newRow("repeats, short names with the repeat number")
        << "repeats.txt" << names << "<f0> <l0><r3>"
        << "<f1><l0><r>" << true << false << false << 6 << "" << QList<int>();
    // "x<r>1" and "x1<r>" are both "x11" in repeat 1.
    QTest::newRow("repeat numbers in different places")
        << "repeat-places.txt" << names << "<f0><r3><l0>"
        << "<u0>" << true << false << false << 0
        << "||Username: x11 (Fullname: x 1), row 1, repeat 1| conflicts with Username (Fullname: x1 ), row 2, repeat 1"
        << QList<int>();
    QTest::newRow("a longer name meets the later repeats")
        << "rooms.txt" << names << "<f0><r12>"
        << "<u0>" << true << false << false << 0
        << "||Username: Room11 (Fullname: Room ), row 1, repeat 11| conflicts with Username (Fullname: Room1 ), row 2, "
           "repeat 1"
        << QList<int>();
    // The short name alice of row 1 is the user name of row 3; amy sorts between them.
    for (const bool orderly : {false, true})
        QTest::addRow("a short name that is another row's user name, %s", orderly ? "pairwise" : "sorted")
            << "logins.txt" << logins << "<f0> <l0>"
            << "<f1><l0>" << true << false << orderly << 0
            << "||Short Name: alice (Full Name: )| conflicts with Username: alice" << QList<int>();
    QTest::newRow("a short name that is another row's user name, numbered")
        << "logins.txt" << logins << "<f0> <l0>"
        << "<f1><l0>" << true << true << true << 3 << "" << QList<int>();
    // Short names are kept without their accents: José and jose are one name, found by the check or, with the
    // checks off, refused by the worker.
    QTest::newRow("names that fold to one")
        << "fold-to-one.txt" << logins << "<f0> <l0>"
        << "<f1><l0>" << true << false << false << 0
        << "||Short Name: Jose (Full Name: )| conflicts with Short Name jose (Full Name: )" << QList<int>();
    QTest::newRow("names that fold to one, checks off")
        << "fold-to-one.txt" << logins << "<f0> <l0>"
        << "<f1><l0>" << false << false << false << 0
        << "The account of row 2 would be written with the record name “jose”, which the account of row 1 has "
           "already"
        << QList<int>();
    // With the checks off, the worker itself refuses the second record of a name.
    QTest::newRow("checks off: the file is not written")
        << "same-short-name.txt" << logins << "<f0> <l0>"
        << "<f1><l0>" << false << false << false << 0
        << "The account of row 2 would be written with the record name “ABerg”, which the account of row 1 has "
           "already"
        << QList<int>();
    // A short name the directory cannot take (Иван has none under <f1><l0>; "<f1>,<l0>" begins his with a comma)
    // stops the export in every check method and with the checks off, names the row and marks it in the grid.
    const QString blank = "Duplicate checking halted because at least one blank was encountered in Short Names.";
    const QString comma = "Duplicate checking halted because at least one short name cannot be a record name.";
    const QString ivan = QString::fromUtf8("Row 2: Short Name: \"%1\" (Fullname: Иван Петров)");
    QTest::newRow("an empty short name, sorted") << "cyrillic.txt" << names << "<f0> <l0>"
                                                 << "<f1><l0>" << true << false << false << 0 << blank << QList<int>{1};
    QTest::newRow("an empty short name, more orderly")
        << "cyrillic.txt" << names << "<f0> <l0>"
        << "<f1><l0>" << true << false << true << 0 << ivan.arg("") << QList<int>{1};
    QTest::newRow("an empty short name, numbering")
        << "cyrillic.txt" << names << "<f0> <l0>"
        << "<f1><l0>" << true << true << false << 0 << ivan.arg("") << QList<int>{1};
    QTest::newRow("an empty short name, checks off")
        << "cyrillic.txt" << names << "<f0> <l0>"
        << "<f1><l0>" << false << false << false << 0
        << "The account of row 2 would be written without a usable record name" << QList<int>{1};
    // Each repeat is an account: Иван's three have no name; with the repeat number in place they are named by it.
    QTest::newRow("an empty short name, repeat mode")
        << "cyrillic.txt" << names << "<f0> <l0><r3>"
        << "<f1><l0>" << true << false << false << 0 << ivan.arg("").replace("Row 2:", "Row 2 (repeat 3):")
        << QList<int>{1};
    QTest::newRow("an empty short name but the repeat number, repeat mode")
        << "cyrillic.txt" << names << "<f0> <l0><r3>"
        << "<f1><l0><r>" << true << false << false << 9 << "" << QList<int>{};
    QTest::newRow("a short name that begins with a comma, more orderly")
        << "cyrillic.txt" << names << "<f0> <l0>"
        << "<f1>,<l0>" << true << false << true << 0 << comma << QList<int>{1};
    QTest::newRow("short names that begin with a comma, checks off")
        << "cyrillic.txt" << names << "<f0> <l0>"
        << ",<l0>" << false << false << false << 0
        << "The account of row 1, row 2, row 3 would be written without a usable record name" << QList<int>{0, 1, 2};
}

void TestNoAccountLost::everyAccountReachesTheDirectory()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, headings);
    QFETCH(QString, userTemplate);
    QFETCH(QString, shortTemplate);
    QFETCH(bool, checkInternally);
    QFETCH(bool, appendNumbers);
    QFETCH(bool, moreOrderly);
    QFETCH(int, accounts);
    QFETCH(QString, why);
    QFETCH(QList<int>, marked);
    Window1& main = Window1::instance();
    kit::dialogs::clearStaged();
    Module1::alert = Module1::AlertSlot();
    // The templates typed into the Concatenation tab, whose samples set the repeat count as the user sees it.
    main.constructionfield()->setText(userTemplate);
    main.constructionfields()->setText(shortTemplate);
    QCOMPARE(Module1::concformat, userTemplate);
    QCOMPARE(Module1::ConcFormatS, shortTemplate);
    Module1::xlc = true;
    importFixture(fixture, headings);
    QCOMPARE(Module1::numofusers, int(exporttest::lines(exporttest::readFile(Fixtures + fixture)).size()) - 1);

    kit::dialogs::stageWindow("MacOSXSSetup",
                              [](kit::Window* window) { static_cast<MacOSXSSetup*>(window)->OKButton()->click(); });
    main.ExportSelPopup()->setListIndex(0);
    main.SetupButton()->click();
    QVERIFY(main.CreateButton()->isEnabled());
    main.InternalDupCheckBox()->setValue(checkInternally);
    main.DupNumberBox()->setValue(appendNumbers);
    main.MoreOrderlyCheckbox()->setValue(moreOrderly);
    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");

    // An earlier file of the name stays whole when the export writes nothing.
    const QString usersFile = m_work.filePath(QTest::currentDataTag() + QStringLiteral(".txt"));
    {
        QFile earlier(usersFile);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }
    kit::dialogs::clearRequests();
    kit::dialogs::stageSaveFile(usersFile);
    main.CreateButton()->click();
    const auto asked = [](kit::dialogs::Kind kind) {
        for (const kit::dialogs::Request& r : kit::dialogs::requests())
            if (r.kind == kind)
                return true;
        return false;
    };
    if (asked(kit::dialogs::Kind::SaveFile)) {
        ThreadDORUR* worker = Module1::lastUsersExportThread();
        QVERIFY(worker);
        QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);

    // Whatever file the worker writes holds one record an account, and the directory keeps every one of them.
    const bool written = Module1::lastUsersExportThread() &&
                         Module1::lastUsersExportThread()->result() == Module1::UsersExportEnd::Finished &&
                         asked(kit::dialogs::Kind::SaveFile);
    if (written) {
        QString error;
        const QList<QStringList> names =
            valuesOf(exporttest::readFile(usersFile), "dsAttrTypeStandard:RecordName", &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString data = m_work.filePath(QTest::currentDataTag() + QStringLiteral(" node"));
        QByteArray err;
        QVERIFY2(tool("dsimport", {usersFile, Node, "O", "--username", "admin"}, data, &err) == 0, err.constData());
        const QString out = m_work.filePath("export.txt");
        QFile::remove(out);
        QVERIFY2(tool("dsexport", {out, Node, "dsRecTypeStandard:Users"}, data, &err) == 0, err.constData());
        const QByteArray read = exporttest::readFile(out);
        const QList<QStringList> recordNames = valuesOf(read, "dsAttrTypeStandard:RecordName", &error);
        QCOMPARE(recordNames.size(), names.size());
        // No account's record name is another account's real name.
        const QList<QStringList> realNames = valuesOf(read, "dsAttrTypeStandard:RealName", &error);
        for (qsizetype a = 0; a < recordNames.size(); ++a)
            for (qsizetype b = 0; b < realNames.size(); ++b)
                for (const QString& name : recordNames[a])
                    QVERIFY2(a == b || QString::compare(name, realNames[b].value(0), Qt::CaseInsensitive) != 0,
                             qPrintable(name + " is the record name of one account and the real name of another"));
        QCOMPARE(names.size(), accounts);
        return;
    }

    // Otherwise the export stopped and said why, and an earlier file of the name is whole.
    QCOMPARE(accounts, 0);
    if (!marked.isEmpty())
        QCOMPARE(main.Grid1()->selectedRows(), marked);
    if (checkInternally) {
        QVERIFY2(!asked(kit::dialogs::Kind::SaveFile), "the export went on to ask for a file");
        QCOMPARE(main.TabPanel1()->value(), 2);
        QVERIFY2(shown(main.AppendReportField()->text()).contains(why),
                 qPrintable(shown(main.AppendReportField()->text())));
    } else {
        QCOMPARE(Module1::lastUsersExportThread()->result(), Module1::UsersExportEnd::Refused);
        QTRY_VERIFY_WITH_TIMEOUT(asked(kit::dialogs::Kind::Message), kTestWaitMs);
        QString said;
        for (const kit::dialogs::Request& r : kit::dialogs::requests())
            if (r.kind == kit::dialogs::Kind::Message)
                said = r.prompt + "|" + r.detail;
        QVERIFY2(said.startsWith("The users file was not written.|" + why), qPrintable(said));
    }
    QCOMPARE(exporttest::readFile(usersFile), QByteArray("earlier\n"));
}

void TestNoAccountLost::withRepeatsTheLogOffersWhatWorks_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("userTemplate");
    QTest::addColumn<QString>("shortTemplate");
    QTest::addColumn<QString>("heading"); // the Duplicates tab's text up to its list of duplicates, CR as "|"
    QTest::addColumn<QString>("advised"); // the short-name formula the log offers; empty: none

    const QString shortHeading =
        "Duplicate short names were found and/or conflicts between short names and usernames of different users "
        "were found. Either change the short name formulation to avoid the conflict, or remove the duplicative "
        "entries from your source text file. ||Note: Append number for duplicates doesn't work for repeating "
        "usernames. Put the repeat tag <r> into the short name formula instead, so that every repeat gets a short "
        "name of its own: %1<r> in place of %1.||Below are the duplicates that were found:";
    QTest::newRow("short names without the repeat number")
        << "repeats.txt"
        << "<f0> <l0><r3>"
        << "<f1><l0>" << shortHeading.arg("<f1><l0>") << "<f1><l0><r>";
    QTest::newRow("another short-name formula") << "repeats.txt"
                                                << "<f0> <l0><r3>"
                                                << "<l0><f2>" << shortHeading.arg("<l0><f2>") << "<l0><f2><r>";
    // User names that meet in one repeat: no number appended would part them, and no formula is offered.
    QTest::newRow("user names that meet")
        << "repeat-places.txt"
        << "<f0><r3><l0>"
        << "<u0>"
        << "Duplicate usernames were found. Either change the username formulation to avoid the conflict, or remove "
           "the duplicative entries from your source text file.||Note: Append number for duplicates doesn't work for "
           "repeating usernames.||Below are the duplicates that were found:"
        << QString();
}

// With a repeat tag in the user-name formula "Append number for duplicates" is off, and the Duplicates log does not
// offer it: where short names hold no repeat number it offers the repeat tag in the short-name formula in force, and
// the export that follows that advice goes through.
void TestNoAccountLost::withRepeatsTheLogOffersWhatWorks()
{
    QFETCH(QString, fixture);
    QFETCH(QString, userTemplate);
    QFETCH(QString, shortTemplate);
    QFETCH(QString, heading);
    QFETCH(QString, advised);
    Window1& main = Window1::instance();
    kit::dialogs::clearStaged();
    Module1::alert = Module1::AlertSlot();
    main.constructionfield()->setText(userTemplate);
    main.constructionfields()->setText(shortTemplate);
    Module1::xlc = true;
    importFixture(fixture, {"First Name", "Last Name"});
    kit::dialogs::stageWindow("MacOSXSSetup",
                              [](kit::Window* window) { static_cast<MacOSXSSetup*>(window)->OKButton()->click(); });
    main.ExportSelPopup()->setListIndex(0);
    main.SetupButton()->click();
    main.InternalDupCheckBox()->setValue(true);
    main.MoreOrderlyCheckbox()->setValue(false);
    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");
    QVERIFY(!main.DupNumberBox()->isEnabled());
    QVERIFY(!main.DupNumberBox()->value());

    const QString usersFile = m_work.filePath(QTest::currentDataTag() + QStringLiteral(".txt"));
    const auto exportOnce = [&] {
        kit::dialogs::clearRequests();
        kit::dialogs::stageSaveFile(usersFile);
        main.CreateButton()->click();
        for (const kit::dialogs::Request& r : kit::dialogs::requests())
            if (r.kind == kit::dialogs::Kind::SaveFile) {
                ThreadDORUR* worker = Module1::lastUsersExportThread();
                if (worker)
                    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 20000);
            }
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
    };
    exportOnce();
    QCOMPARE(main.TabPanel1()->value(), 2);
    const QString log = shown(main.AppendReportField()->text());
    QVERIFY2(log.startsWith(heading + "||"), qPrintable(log));
    QVERIFY2(!log.contains("append numbers to duplicates"), qPrintable(log));
    QVERIFY(!QFileInfo::exists(usersFile));
    if (advised.isEmpty())
        return;

    // The formula the log offers, typed in: every repeat has a short name of its own, and the file is written.
    kit::dialogs::clearStaged();
    main.constructionfields()->setText(advised);
    exportOnce();
    QVERIFY2(QFileInfo::exists(usersFile), qPrintable(shown(main.AppendReportField()->text())));
    QString error;
    QCOMPARE(valuesOf(exporttest::readFile(usersFile), "dsAttrTypeStandard:RecordName", &error).size(), 6);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_MAIN(TestNoAccountLost)
#include "tst_noaccountlost.moc"
