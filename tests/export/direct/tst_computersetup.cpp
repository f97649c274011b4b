// The computers set-up window's rules and the computers preview: what the window opens on and stores, where it
// opens, and the preview's rows, headings and widths.
#include "export/direct/ComputerSetup.h"

#include "DirectTestSupport.h"
#include "export/direct/ComputersPreview.h"

#include <QTest>

using namespace directtest;
using exportdirect::computersetup::Values;

// Exercises the rules of the computers set-up window and the preview as plain functions, with no
// window open. Event_Open reads three Module1 fields into a Values, OKButton_Action writes a
// Values back into them, and the tests compare the two directions. The preview tests fill the
// global table with setComputer and catch headings, widths and rows in a callback that stands for
// the list. The declaration here lets Values be used as a column of test data.
Q_DECLARE_METATYPE(exportdirect::computersetup::Values)

class TestComputerSetup : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with a table of no rows; emptyTablePreview relies on this and adds none.
    void init() { exporttest::freshTable(0); }
    void opensOnTheSettings_data();
    void opensOnTheSettings();
    void okStores_data();
    void okStores();
    void placement_data();
    void placement();
    void previewRows_data();
    void previewRows();
    void previewFillsTheListAndClosesTheSheet();
    void emptyTablePreview();
};

void TestComputerSetup::opensOnTheSettings_data()
{
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    // The name is handed to the window even when groups are off, so unticking the box does not
    // lose it.
    QTest::newRow("unticked keeps the name") << false << "Labs"
                                             << "";
    QTest::newRow("ticked") << true << ""
                            << "Lab computers";
}

void TestComputerSetup::opensOnTheSettings()
{
    QFETCH(bool, groups);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    Module1::DORURExportGroups = groups;
    Module1::ComputerListNaming = name;
    Module1::CommentBatch = comment;
    const Values v = exportdirect::computersetup::Event_Open();
    // The outer parentheses keep the commas of the braces from being read as further macro
    // arguments.
    QCOMPARE(v, (Values{groups, name, comment}));
    QCOMPARE(exportdirect::computersetup::ComputerListExportCheckbox_Action(v.exportGroups), groups);
}

void TestComputerSetup::okStores_data()
{
    QTest::addColumn<Values>("typed");
    QTest::addColumn<Values>("stored");
    // The name is stored exactly as typed, blanks included; trimming applies to the comment alone.
    QTest::newRow("name untrimmed, even unticked") << Values{false, "  Labs ", "x"} << Values{false, "  Labs ", "x"};
    QTest::newRow("comment of blanks is empty") << Values{true, "", " \t "} << Values{true, "", ""};
    QTest::newRow("comment trimmed at both ends only")
        << Values{true, "L", "\n Room 5, east \n"} << Values{true, "L", "Room 5, east"};
    QTest::newRow("line break inside the comment stays") << Values{true, "L", "a\nb"} << Values{true, "L", "a\nb"};
}

void TestComputerSetup::okStores()
{
    QFETCH(Values, typed);
    QFETCH(Values, stored);
    int resets = 0;
    // The callback must run exactly once per OK, which the counter shows.
    exportdirect::computersetup::OKButton_Action(typed, [&] { ++resets; });
    QCOMPARE(resets, 1);
    QCOMPARE((Values{Module1::DORURExportGroups, Module1::ComputerListNaming, Module1::CommentBatch}), stored);
    // Opening the window again must give what was stored, not what was typed.
    QCOMPARE(exportdirect::computersetup::Event_Open(), stored);
}

void TestComputerSetup::placement_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("placedLeft");
    // The window, 519 wide, is centred over the main one: 50 + (800 - 519) / 2 = 190.5, placed at
    // 191.
    QTest::newRow("half pixel rounds up") << 22 << 50 << 800 << 191;
    QTest::newRow("even") << 0 << 0 << 1039 << 260;
    // 100 + (300 - 519) / 2 = -9.5 becomes -10, so a half is rounded away from zero, also left of
    // the screen's edge.
    QTest::newRow("wider than the main window") << 10 << 100 << 300 << -10;
}

void TestComputerSetup::placement()
{
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, width);
    const exportdirect::computersetup::Place p = exportdirect::computersetup::placeOver(top, left, width, 519);
    QCOMPARE(p.top, top);
    QTEST(p.left, "placedLeft");
}

void TestComputerSetup::previewRows_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("batchComment");
    QTest::addColumn<QString>("batchKeywords");
    QTest::addColumn<QStringList>("row");
    // With both batch values empty the row's own values are shown, and the igroup tag in the
    // comment stays unreplaced.
    QTest::newRow("row values as imported")
        << "Cart 1, left <igroup>"
        << "a,b"
        << ""
        << "" << QStringList{"lab-01", R"(00\:11\:22)", "Cart 1, left <igroup>", "a,b"};
    // A batch value takes the place of the row's own, and its igroup tag is replaced by the row's
    // group: "<igroup> desk" becomes "Room 5A desk".
    QTest::newRow("batch values with the row's tags")
        << "own"
        << "own"
        << "<igroup> desk"
        << "lab,<igroup>" << QStringList{"lab-01", R"(00\:11\:22)", "Room 5A desk", "lab,Room 5A"};
}

void TestComputerSetup::previewRows()
{
    QFETCH(QString, comment);
    QFETCH(QString, keywords);
    exporttest::freshTable(1);
    setComputer(1, "lab-01", R"(00\:11\:22)", "Room 5A", keywords, comment);
    QFETCH(QString, batchComment);
    QFETCH(QString, batchKeywords);
    Module1::CommentBatch = batchComment;
    Module1::DORURKeywords = batchKeywords;
    const std::vector<QStringList> rows = exportdirect::previewRows();
    QCOMPARE(rows.size(), size_t(1));
    QTEST(rows[0], "row");
}

void TestComputerSetup::previewFillsTheListAndClosesTheSheet()
{
    exporttest::freshTable(2);
    setComputer(1, "lab-01", "00:11:22:33:44:55");
    setComputer(2, "lab-02", R"(00\:11:22)");
    QStringList headings;
    QString widths;
    std::vector<QStringList> rows;
    // Set to false first, so that the true checked below can only come from the preview.
    Module1::progress.clse = false;
    Module1::PreviewComputerLists({[&](const QStringList& h, const QString& w, const std::vector<QStringList>& r) {
        headings = h;
        widths = w;
        rows = r;
    }});
    QCOMPARE(headings, (QStringList{"Computer Name", "Ethernet Address", "Comment", "Keywords"}));
    QCOMPARE(widths, "200,200,200,200");
    QCOMPARE(rows.size(), size_t(2));
    // An address without any escape gets a backslash before every colon. One that already holds an
    // escaped colon is left as it is, so row 2 keeps its plain second colon. This is what makes a
    // second preview harmless: nothing is escaped twice.
    QCOMPARE(rows[0].at(1), R"(00\:11\:22\:33\:44\:55)");
    QCOMPARE(rows[1].at(1), R"(00\:11:22)");
    // The escaping stays in the table, and a second preview shows the same.
    QCOMPARE(UsersModule::EthernetAddress[1], R"(00\:11\:22\:33\:44\:55)");
    QVERIFY(Module1::progress.clse);
    Module1::PreviewComputerLists(
        {[&](const QStringList&, const QString&, const std::vector<QStringList>& r) { QCOMPARE(r, rows); }});
}

void TestComputerSetup::emptyTablePreview()
{
    int fills = 0;
    // A QCOMPARE that fails in here leaves only the callback, though the test still counts as
    // failed.
    Module1::PreviewComputerLists({[&](const QStringList& h, const QString&, const std::vector<QStringList>& r) {
        ++fills;
        QCOMPARE(h.size(), 4);
        QVERIFY(r.empty());
    }});
    // The list is filled once even without rows, so it still gets its headings.
    QCOMPARE(fills, 1);
}

QTEST_GUILESS_MAIN(TestComputerSetup)
#include "tst_computersetup.moc"
