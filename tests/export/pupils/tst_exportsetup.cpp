// The rules of the pupil and folders set-up windows: what opens, what the boxes do, what OK stores, and the inner
// folder lists as their text areas hold them.
#include "export/pupils/FoldersSetup.h"
#include "export/pupils/PupilSetup.h"

#include "PupilsTestSupport.h"

#include <QTest>

using namespace exportpupils;
using namespace pupilstest;

// QTest keeps each cell of a data table in a QVariant, so Product has to be known to the meta-type
// system before addColumn and QFETCH can carry it. The macro has to stand at global scope, outside
// any namespace.
Q_DECLARE_METATYPE(exportpupils::Product)

class TestExportSetup : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init before each test function and again before each data row. The tests lean on
    // it to bring Module1 back to its launch values: productsAreIndependent expects Lexidrill's
    // launch form although pupilSetupRoundTrip has stored Lexidrill settings before it.
    void init() { freshTable(0); }

    void pupilSetupAtLaunch_data();
    void pupilSetupAtLaunch();
    void pupilSetupRoundTrip_data();
    void pupilSetupRoundTrip();
    void useImportedGroupsBringsBackTheStoredGroup();
    void productsAreIndependent();
    void parseFolderNames_data();
    void parseFolderNames();
    void foldersSetupRoundTrip_data();
    void foldersSetupRoundTrip();
    void groupAreaFollowsItsBox();
};

void TestExportSetup::pupilSetupAtLaunch_data()
{
    QTest::addColumn<Product>("product");
    QTest::newRow("Tapwright") << Product::Tapwright;
    QTest::newRow("Lexidrill") << Product::Lexidrill;
}

void TestExportSetup::pupilSetupAtLaunch()
{
    QFETCH(Product, product);
    PupilSetupForm expected;
    // The launch window differs from a default-constructed form in this one field.
    expected.groupSelected = true;
    QCOMPARE(openPupilSetup(product), expected);
    // Looks at the expected form, not at the opened one. It pins the defaults of PupilSetupForm
    // itself, since the comparison above would still pass if a default changed on both sides.
    QVERIFY(expected.groupEnabled && !expected.labelGrey && expected.group.isEmpty());
}

void TestExportSetup::pupilSetupRoundTrip_data()
{
    QTest::addColumn<bool>("useASIP");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pupilChoose");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("storedGroup"); // before the OK: "old"
    QTest::addColumn<QString>("shownGroup");  // when the window opens again

    QTest::newRow("fixed group, blanks kept") << false << "  Year 5 " << false << false << "  Year 5 "
                                              << "  Year 5 ";
    QTest::newRow("empty group") << false << "" << true << false << ""
                                 << "";
    // With the box ticked the window shows an empty group, but OK must not write that emptiness:
    // LDGroup stays "old", while the reopened window shows "".
    QTest::newRow("imported groups keep the stored group") << true << "" << false << true << "old"
                                                           << "";
    QTest::newRow("both password boxes") << false << "5A" << true << true << "5A"
                                         << "5A";
}

void TestExportSetup::pupilSetupRoundTrip()
{
    QFETCH(bool, useASIP);
    QFETCH(QString, typed);
    QFETCH(bool, pupilChoose);
    QFETCH(bool, encrypt);
    QFETCH(QString, storedGroup);
    QFETCH(QString, shownGroup);

    // A stored value that no row types, so a group left alone by OK can be told from one that was
    // overwritten.
    Module1::LDGroup = "old";
    PupilSetupForm form = openPupilSetup(Product::Lexidrill);
    QCOMPARE(form.group, "old");
    form.group = typed;
    // The form opens with the box off, so the handler is called just for the rows that tick it. It
    // is given the form and the product, so the box has to be changed before the call.
    if (useASIP) {
        form.useASIP = true;
        useASIPChanged(form, Product::Lexidrill);
    }
    form.pupilChoose = pupilChoose;
    form.encrypt = encrypt;
    storePupilSetup(form, Product::Lexidrill);
    QCOMPARE(Module1::LDUseASIP, useASIP);
    QCOMPARE(Module1::LDGroup, storedGroup);
    QCOMPARE(Module1::LDPupilChoose, pupilChoose);
    QCOMPARE(Module1::LDEncrypt, encrypt);

    // Opens a second form instead of looking at the first, so what it shows has come from the
    // stored settings.
    const PupilSetupForm again = openPupilSetup(Product::Lexidrill);
    QCOMPARE(again.group, shownGroup);
    QCOMPARE(again.useASIP, useASIP);
    // The state of the group box hangs on one flag: with imported groups it is disabled, its label
    // grey and its text not selected; without them all three are reversed.
    QCOMPARE(again.groupEnabled, !useASIP);
    QCOMPARE(again.labelGrey, useASIP);
    QCOMPARE(again.groupSelected, !useASIP);
    QCOMPARE(again.pupilChoose, pupilChoose);
    QCOMPARE(again.encrypt, encrypt);
}

void TestExportSetup::useImportedGroupsBringsBackTheStoredGroup()
{
    Module1::TWGroup = "stored";
    PupilSetupForm form = openPupilSetup(Product::Tapwright);
    // Never passed to storePupilSetup, so this text exists in the form alone and is lost when the
    // box is ticked.
    form.group = "typed, then dropped";
    form.useASIP = true;
    useASIPChanged(form, Product::Tapwright);
    QCOMPARE(form.group, "");
    QVERIFY(!form.groupEnabled && form.labelGrey);
    form.useASIP = false;
    useASIPChanged(form, Product::Tapwright);
    // The typed text was replaced by "" at the tick, so the group that returns is the one in
    // TWGroup.
    QCOMPARE(form.group, "stored");
    QVERIFY(form.groupEnabled && !form.labelGrey);
}

void TestExportSetup::productsAreIndependent()
{
    // Stores three Tapwright settings and then expects Lexidrill's window to open as at launch,
    // which fails if the two products share a setting.
    PupilSetupForm form = openPupilSetup(Product::Tapwright);
    form.group = "TW class";
    form.encrypt = true;
    form.pupilChoose = true;
    storePupilSetup(form, Product::Tapwright);
    PupilSetupForm launch;
    launch.groupSelected = true;
    QCOMPARE(openPupilSetup(Product::Lexidrill), launch);
    QCOMPARE(Module1::TWGroup, "TW class");
    QVERIFY(!Module1::LDEncrypt && !Module1::LDPupilChoose && Module1::LDGroup.isEmpty());
}

void TestExportSetup::parseFolderNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("shown"); // the text area after reopening

    // A carriage return at the end closes the last name and does not begin an empty one: three
    // returns here give three names, not four.
    QTest::newRow("three names and a carriage return after the last")
        << "Docs\rWork\rShared\r" << QStringList{"Docs", "Work", "Shared"} << "Docs\rWork\rShared";
    QTest::newRow("several carriage returns at the end") << "Docs\r\r\r" << QStringList{"Docs"} << "Docs";
    // Blank lines before or between names stay in the list as empty names, so the reopened text
    // area has them in the same places. Leaving them out is the export's work, not the parser's.
    QTest::newRow("a blank line between names") << "Docs\r\rWork" << QStringList{"Docs", "", "Work"} << "Docs\r\rWork";
    QTest::newRow("a blank line before the names") << "\rDocs" << QStringList{"", "Docs"} << "\rDocs";
    QTest::newRow("spaces stay") << " Docs " << QStringList{" Docs "} << " Docs ";
    QTest::newRow("cut to 29 characters")
        << "123456789012345678901234567890" << QStringList{"12345678901234567890123456789"}
        << "12345678901234567890123456789";
    // Thirty times é is 60 bytes in UTF-8, yet 29 of them are kept, so the limit does not count
    // bytes.
    QTest::newRow("29 characters counted as characters")
        << QString(30, QChar(0x00e9)) << QStringList{QString(29, QChar(0x00e9))} << QString(29, QChar(0x00e9));
    // The character after the 28 letters takes two UTF-16 units, so the kept name has 29
    // characters but a QString size of 30. A cut at 29 units would leave half a surrogate pair;
    // here just the "b", the 30th character, goes.
    QTest::newRow("a character beyond the BMP counts once, never cut in half")
        << QString(28, 'a') + QString::fromUcs4(U"\U0001F600") + "b"
        << QStringList{QString(28, 'a') + QString::fromUcs4(U"\U0001F600")}
        << QString(28, 'a') + QString::fromUcs4(U"\U0001F600");
    // Empty text gives an empty list, not a list with one empty name.
    QTest::newRow("emptied") << "" << QStringList{} << "";
    QTest::newRow("only carriage returns") << "\r\r" << QStringList{} << "";
}

void TestExportSetup::parseFolderNames()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QString, shown);
    // The namespace has to be written out, because inside the class the plain name finds the test
    // method.
    const QStringList list = exportpupils::parseFolderNames(text);
    QCOMPARE(list, namesList(names));
    QCOMPARE(joinFolderNames(list), shown);
}

void TestExportSetup::foldersSetupRoundTrip_data()
{
    QTest::addColumn<int>("nameMenu");
    QTest::addColumn<bool>("egf");
    QTest::addColumn<bool>("shortNames");
    // Menu index 0 is "Short Names", so it has to store CFUseShortName as true; index 1 stores
    // false.
    QTest::newRow("short names with group folders") << 0 << true << true;
    QTest::newRow("user names, group names kept while the box is off") << 1 << false << false;
}

void TestExportSetup::foldersSetupRoundTrip()
{
    QFETCH(int, nameMenu);
    QFETCH(bool, egf);
    QFETCH(bool, shortNames);

    FoldersSetupForm form = openFoldersSetup();
    QCOMPARE(form, FoldersSetupForm{}); // "Names/Usernames", box off, both areas empty
    // The order of the items matters, as the form holds the choice as an index into this list.
    QCOMPARE(nameMenuItems(), (QStringList{"Short Names", "Names/Usernames"}));
    form.nameMenu = nameMenu;
    form.inside = "Docs\rWork\r";
    form.groupInside = "Shared";
    form.egf = egf;
    // Run after the box is set and before storing, so the store sees the form as the box left it.
    egfChanged(form);
    storeFoldersSetup(form);
    QCOMPARE(Module1::CFUseShortName, shortNames);
    QCOMPARE(Module1::egf, egf);
    QCOMPARE(Module1::CFInside, namesList({"Docs", "Work"}));
    // Holds for both rows: the group names are stored also when the box is off, and reopening
    // shows them in a disabled area.
    QCOMPARE(Module1::CFGInside, namesList({"Shared"}));

    const FoldersSetupForm again = openFoldersSetup();
    QCOMPARE(again.nameMenu, nameMenu);
    QCOMPARE(again.egf, egf);
    QCOMPARE(again.inside, "Docs\rWork");
    QCOMPARE(again.groupInside, "Shared");
    QCOMPARE(again.groupInsideEnabled, egf);
    QCOMPARE(again.groupInsideFocused, egf);
}

void TestExportSetup::groupAreaFollowsItsBox()
{
    FoldersSetupForm form = openFoldersSetup();
    form.groupInside = "typed";
    form.egf = true;
    egfChanged(form);
    QVERIFY(form.groupInsideEnabled && form.groupInsideFocused);
    form.egf = false;
    egfChanged(form);
    QVERIFY(!form.groupInsideEnabled);
    // Turning the box off disables the area but does not empty it, so the names are there when it
    // is turned on again.
    QCOMPARE(form.groupInside, "typed");
}

// The forms are plain values and no window is built, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestExportSetup)
#include "tst_exportsetup.moc"
