// The direct-send settings and the server dialog's rules: the start values, what OK and Cancel store, the node
// path pop-up, the duplicate handling and its option letters, and the tool's argument list.
#include "export/direct/ServerDirect.h"

#include "export/direct/ImportTool.h"

#include <QTest>

using exportdirect::serverdialog::Fields;

// Drives the send settings held in ServerDirect through the dialog's functions and the argument
// builder, without showing a window. Each function ending in _data fills a table, and QtTest runs
// its namesake once per row. The settings are shared and outlast a test, so init() puts the start
// values back before each row. Fields is registered as a metatype because it serves as a column
// type in these tables.
Q_DECLARE_METATYPE(exportdirect::serverdialog::Fields)

class TestServerDirect : public QObject
{
    Q_OBJECT

private slots:
    void init() { ServerDirect::init(); }
    void startValues();
    void okStoresAsTyped_data();
    void okStoresAsTyped();
    void cancelKeepsTheLastOk();
    void nodePathPopup_data();
    void nodePathPopup();
    void duplicateHandling_data();
    void duplicateHandling();
    void arguments_data();
    void arguments();
};

void TestServerDirect::startValues()
{
    // Init() has already run at this point, so settings are changed first to give the second call
    // something to undo.
    ServerDirect::NodePath = "/elsewhere";
    ServerDirect::password = "secret";
    ServerDirect::Cancel = true;
    ServerDirect::init();
    // The inner parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(exportdirect::serverdialog::Event_Open(), (Fields{"/LDAPv3/127.0.0.1", "diradmin", "", 0}));
    QVERIFY(!ServerDirect::Cancel);
}

void TestServerDirect::okStoresAsTyped_data()
{
    QTest::addColumn<Fields>("typed");
    QTest::newRow("another node") << Fields{"/Local/Default", "admin", "pw", 4};
    // Nothing is trimmed: " pw " has to come back with both blanks.
    QTest::newRow("blanks around the values") << Fields{" /LDAPv3/10.0.0.2 ", " admin ", " pw ", 1};
    QTest::newRow("everything empty") << Fields{"", "", "", 2};
}

void TestServerDirect::okStoresAsTyped()
{
    QFETCH(Fields, typed);
    // Starts from true, since after init() the flag is already false and the check below would
    // prove nothing.
    ServerDirect::Cancel = true;
    exportdirect::serverdialog::OKButton_Action(typed);
    QVERIFY(!ServerDirect::Cancel);
    QCOMPARE(exportdirect::serverdialog::Event_Open(), typed);
}

void TestServerDirect::cancelKeepsTheLastOk()
{
    const Fields confirmed{"/Local/Default", "admin", "pw", 3};
    exportdirect::serverdialog::OKButton_Action(confirmed);
    // Takes no fields, so text typed before Cancel cannot reach the settings; only the flag
    // changes.
    exportdirect::serverdialog::CancelButton_Action();
    QVERIFY(ServerDirect::Cancel);
    QCOMPARE(exportdirect::serverdialog::Event_Open(), confirmed);
}

void TestServerDirect::nodePathPopup_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty item empties the field") << 0 << "";
    QTest::newRow("network node") << 1 << "/LDAPv3/127.0.0.1";
    QTest::newRow("local node") << 2 << "/Local/Default";
    // The menu has three items, so 3 is the first index past its end and gives the same empty text
    // as item 0.
    QTest::newRow("no such item") << 3 << "";
}

void TestServerDirect::nodePathPopup()
{
    QFETCH(int, index);
    QTEST(exportdirect::serverdialog::PopupMenu1_Change(index), "text");
    QCOMPARE(exportdirect::serverdialog::nodePathItems().size(), 3);
}

void TestServerDirect::duplicateHandling_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("letter");
    QTest::newRow("0") << 0 << "Overwrite existing record"
                       << "O";
    QTest::newRow("1") << 1 << "Ignore new record"
                       << "I";
    // The letter goes with the position in the menu and need not be the item's initial: index 2
    // gives M.
    QTest::newRow("2") << 2 << "Add to empty fields"
                       << "M";
    QTest::newRow("3") << 3 << "Append to existing record"
                       << "A";
    QTest::newRow("4") << 4 << "Don't check for duplicates"
                       << "N";
    QTest::newRow("below the menu") << -1 << ""
                                    << "";
    QTest::newRow("above the menu") << 5 << ""
                                    << "";
}

void TestServerDirect::duplicateHandling()
{
    QFETCH(int, index);
    // The list's value() returns an empty string for -1 and 5, where at() would assert.
    QTEST(ServerDirect::duplicateHandlingItems().value(index), "item");
    QTEST(exportdirect::duplicateOptionLetter(index), "letter");
}

void TestServerDirect::arguments_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("handling");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("expected");
    const QString file = "/data/Send-x/Kavrelund Export.txt";
    QTest::newRow("plain") << "/LDAPv3/127.0.0.1" << 0 << "diradmin"
                           << QStringList{file, "/LDAPv3/127.0.0.1", "O", "--username", "diradmin"};
    QTest::newRow("shell characters stay text")
        << "/LDAPv3/a b;rm -rf ~" << 4 << "$(id) `id` 'x' \"y\""
        << QStringList{file, "/LDAPv3/a b;rm -rf ~", "N", "--username", "$(id) `id` 'x' \"y\""};
    // An empty node or user name still takes up an element; dropping it would shift the arguments
    // after it.
    QTest::newRow("empty values keep their places") << "" << 2 << "" << QStringList{file, "", "M", "--username", ""};
    QTest::newRow("leading dash and a line break")
        << "--datadir" << 1 << "-a\nb" << QStringList{file, "--datadir", "I", "--username", "-a\nb"};
    // Here the letter is left out altogether, not passed as an empty string: 9 gives four
    // arguments instead of five.
    QTest::newRow("no letter for a value the dialog never stores")
        << "/Local/Default" << 9 << "admin" << QStringList{file, "/Local/Default", "--username", "admin"};
}

void TestServerDirect::arguments()
{
    QFETCH(QString, node);
    QFETCH(int, handling);
    QFETCH(QString, user);
    // The password is not a parameter, so it cannot end up in the argument list.
    QTEST(exportdirect::dsimportArguments("/data/Send-x/Kavrelund Export.txt", node, handling, user), "expected");
}

QTEST_GUILESS_MAIN(TestServerDirect)
#include "tst_serverdirect.moc"
