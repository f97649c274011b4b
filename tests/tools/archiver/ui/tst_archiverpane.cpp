// The Archiver pane driven through the real main window before a run: folders chosen with the dialogs and by drops,
// the rows and their labels, the selection menus, what Start needs, the destination's buttons, and what a run locks.
#include "ArchiverPaneFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>

using namespace ArchiverPaneTest;

class TestArchiverPane : public QObject, private PaneFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void startsEmptyWithTheirHandlersBound();
    void listsTheVisibleFoldersWithTheirLabels();
    void dropsTakeTheFolderOrItsParent_data();
    void dropsTakeTheFolderOrItsParent();
    void selectionThroughTheMenus_data();
    void selectionThroughTheMenus();
    void startNeedsADestinationAndATick();
    void theLabelColumnSortsByLabel();
    void destinationButtons();
    void lockingLeavesTheDestinationButtonsLive();
};

void TestArchiverPane::startsEmptyWithTheirHandlersBound()
{
    Window1& main = w();
    QCOMPARE(main.zipListbox()->rowCount(), 0);
    QVERIFY(main.zipDropLabel()->isVisible());
    QVERIFY(!main.zipStartButton()->isEnabled());
    QCOMPARE(main.zipStartButton()->text(), QString("Start"));
    QCOMPARE(main.zipSelectMenu()->currentText(), QString("all"));
    QCOMPARE(main.zipSelectLabelMenu()->currentText(), QString("any"));
    QCOMPARE(main.zipSetLabelMenu()->listIndex(), 0);
    QCOMPARE(main.zipDestinationPathLabel()->text(), QString("Drop destination folder here"));
    // The list and the well take drops; the label cells are centred under a centred heading.
    QVERIFY(main.zipListbox()->viewport()->acceptDrops());
    QVERIFY(main.zipDestinationWell()->acceptDrops());
    QCOMPARE(alignment(main.zipListbox()->horizontalHeaderItem(1)), Qt::Alignment(Qt::AlignCenter));
    // The canvas draws the empty-destination picture: a grey outline cut into dashes on white.
    const QImage canvas = main.zipDestinationCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(canvas, ArchiverPane::emptyDestinationPicture().toImage().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(canvas.pixelColor(4, 0), QColor(0xBB, 0xBB, 0xBB));
    QCOMPARE(canvas.pixelColor(8, 0), QColor(Qt::white));
    QCOMPARE(canvas.pixelColor(16, 16), QColor(Qt::white));
    // Start's opening renewed the busy-row marker timer once.
    QCOMPARE(m_renewed, 1);
}

void TestArchiverPane::listsTheVisibleFoldersWithTheirLabels()
{
    for (const char* name : {"bob", "Alice", "carol", ".hidden"})
        QDir().mkpath(user(name));
    writeFile(user("notes.txt"), "a file, not a user\n");
    QDir().mkpath(m_temp->filePath("elsewhere/dave"));
    makeLink(m_temp->filePath("elsewhere/dave"), user("link-to-dave"));
    makeLink(m_temp->filePath("elsewhere/missing"), user("dangling"));
    QVERIFY(kit::FolderItem(user("bob")).setFinderLabel(6));
    QVERIFY(kit::FolderItem(user("carol")).setFinderLabel(4));

    kit::dialogs::stageFolder(users());
    w().zipChooseSourceFolder()->click();
    kit::Listbox* list = w().zipListbox();
    QVERIFY(!w().zipDropLabel()->isVisible());
    QCOMPARE(w().zipSourceLabel()->text(), users());
    QCOMPARE(columnTexts(list, 0), (QStringList{"Alice", "bob", "carol", "dave"}));
    QCOMPARE(columnTexts(list, 1), (QStringList{"None", "Red", "Blue", "None"}));
    QCOMPARE(alignment(list->item(0, 1)), Qt::Alignment(Qt::AlignCenter));
    // "all" with "any" ticks every row; without a destination Start stays off.
    QCOMPARE(checkedNames(list), (QStringList{"Alice", "bob", "carol", "dave"}));
    QVERIFY(!w().zipStartButton()->isEnabled());

    // Every cell on #EDEDED, striped rows too; a bar of the label's colour behind a label other than "None"; the
    // selected row highlighted.
    list->clearSelection();
    QImage image = list->viewport()->grab().toImage();
    const int labelX = list->columnViewportPosition(1) + 8;
    const int nameX = list->columnWidth(0) - 10;
    const QColor bars[] = {kListGrey, QColor(0xFF, 0x8E, 0x85), QColor(0x94, 0xC7, 0xFE), kListGrey};
    for (int r = 0; r < 4; ++r) {
        const int y = list->rowViewportPosition(r) + list->rowHeight(r) / 2;
        QCOMPARE(image.pixelColor(nameX, y), kListGrey);
        QCOMPARE(image.pixelColor(labelX, y), bars[r]);
    }
    QCOMPARE(image.pixelColor(nameX, list->rowViewportPosition(3) + 40), kListGrey);
    list->selectRow(2);
    image = list->viewport()->grab().toImage();
    QVERIFY(image.pixelColor(nameX, list->rowViewportPosition(2) + 10) != kListGrey);
}

void TestArchiverPane::dropsTakeTheFolderOrItsParent_data()
{
    QTest::addColumn<bool>("onTheList");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("taken");
    // clang-format off
    QTest::newRow("folder on the list") << true << "Users" << "Users";
    QTest::newRow("file on the list") << true << "Users/alice/a.txt" << "Users/alice";
    QTest::newRow("folder on the well") << false << "Archives" << "Archives";
    QTest::newRow("file on the well") << false << "Archives/old.zip" << "Archives";
    // clang-format on
}

void TestArchiverPane::dropsTakeTheFolderOrItsParent()
{
    QFETCH(bool, onTheList);
    QFETCH(QString, dropped);
    QFETCH(QString, taken);
    writeFile(user("alice/a.txt"), "a\n");
    writeFile(out() + "/old.zip", "old\n");
    const QString expected = m_temp->filePath(taken);
    if (onTheList) {
        drop(w().zipListbox()->viewport(), m_temp->filePath(dropped));
        QCOMPARE(pane().state().sourceFolder.path(), expected);
        QCOMPARE(w().zipSourceLabel()->text(), expected);
        QCOMPARE(w().zipListbox()->rowCount(), taken == "Users" ? 1 : 0);
    } else {
        drop(w().zipDestinationWell(), m_temp->filePath(dropped));
        QCOMPARE(pane().state().destinationFolder.path(), expected);
        QCOMPARE(w().zipDestinationPathLabel()->text(), expected);
        QCOMPARE(w().zipDestinationPathLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    // Something that is no file changes nothing.
    QMimeData text;
    text.setText("not a file");
    QDropEvent let(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onTheList ? w().zipListbox()->viewport() : static_cast<QWidget*>(w().zipDestinationWell()),
                            &let);
    QCOMPARE((onTheList ? pane().state().sourceFolder : pane().state().destinationFolder).path(), expected);
}

void TestArchiverPane::selectionThroughTheMenus_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<bool>("newFolderChecked");
    // Users jsmith (short name js) and mlee (short name smith); folders JSmith and smith are red, guest is blue; the
    // new folder mlee2, without a label, comes with a second source.
    // clang-format off
    QTest::newRow("all, any") << "all" << "any" << QStringList{"guest", "JSmith", "mlee", "smith"} << true;
    QTest::newRow("all, Red") << "all" << "Red" << QStringList{"JSmith", "smith"} << false;
    QTest::newRow("usernames") << "usernames" << "any" << QStringList{"JSmith", "mlee"} << false;
    QTest::newRow("usernames, Red") << "usernames" << "Red" << QStringList{"JSmith"} << false;
    QTest::newRow("short names") << "short names" << "any" << QStringList{"smith"} << false;
    QTest::newRow("not in usernames") << "those not in usernames" << "any" << QStringList{"guest", "smith"} << true;
    QTest::newRow("not in short names, Blue") << "those not in short names" << "Blue" << QStringList{"guest"} << false;
    QTest::newRow("none") << "none" << "any" << QStringList{} << false;
    // clang-format on
}

void TestArchiverPane::selectionThroughTheMenus()
{
    QFETCH(QString, selection);
    QFETCH(QString, label);
    QFETCH(QStringList, checked);
    QFETCH(bool, newFolderChecked);
    for (const char* name : {"JSmith", "mlee", "smith", "guest"})
        QDir().mkpath(user(name));
    QVERIFY(kit::FolderItem(user("JSmith")).setFinderLabel(6));
    QVERIFY(kit::FolderItem(user("smith")).setFinderLabel(6));
    QVERIFY(kit::FolderItem(user("guest")).setFinderLabel(4));
    Module1::RedimReset();
    Module1::numofusers = 2;
    Module1::RedimImport(2);
    UsersModule::iusername[1] = "jsmith";
    UsersModule::iusername[2] = "mlee";
    UsersModule::ishortname[1] = "js";
    UsersModule::ishortname[2] = "smith";
    // The scratch row names a folder, but takes no part.
    UsersModule::username[0] = "guest";
    chooseFolders();

    w().zipSelectLabelMenu()->setCurrentText(label);
    w().zipSelectMenu()->setCurrentText(selection);
    QCOMPARE(checkedNames(w().zipListbox()), checked);
    QCOMPARE(pane().state().rows.size(), 4);
    for (const archivertool::FolderRow& row : pane().state().rows)
        QCOMPARE(row.checked, checked.contains(row.name));
    QCOMPARE(w().zipSelectLabelMenu()->isEnabled(), selection != "none");
    QCOMPARE(w().zipStartButton()->isEnabled(), !checked.isEmpty());
    // A new source applies the selection to its rows afresh.
    QDir().mkpath(user("mlee2"));
    kit::dialogs::stageFolder(users());
    w().zipChooseSourceFolder()->click();
    QCOMPARE(w().zipListbox()->rowCount(), 5);
    QCOMPARE(checkedNames(w().zipListbox()).contains("mlee2"), newFolderChecked);
    QCOMPARE(checkedNames(w().zipListbox()).size(), checked.size() + (newFolderChecked ? 1 : 0));
}

void TestArchiverPane::startNeedsADestinationAndATick()
{
    for (const char* name : {"alice", "bob"})
        QDir().mkpath(user(name));
    kit::dialogs::stageFolder(users());
    w().zipChooseSourceFolder()->click();
    w().zipSelectMenu()->setCurrentText("none");
    kit::Listbox* list = w().zipListbox();
    // Without a destination a tick does not enable Start.
    clickCheckBox(list, 1);
    QCOMPARE(checkedNames(list), QStringList{"bob"});
    QVERIFY(!w().zipStartButton()->isEnabled());
    kit::dialogs::stageFolder(out());
    w().zipSelectDestinationButton()->click();
    QVERIFY(w().zipStartButton()->isEnabled());
    // Clearing the last tick disables it again; a tick enables it.
    clickCheckBox(list, 1);
    QVERIFY(checkedNames(list).isEmpty());
    QVERIFY(!w().zipStartButton()->isEnabled());
    clickCheckBox(list, 0);
    QVERIFY(w().zipStartButton()->isEnabled());
    QCOMPARE(pane().state().rows[0].checked, true);
    QCOMPARE(pane().state().rows[1].checked, false);
}

void TestArchiverPane::theLabelColumnSortsByLabel()
{
    const QList<QPair<const char*, int>> folders = {{"ann", 6}, {"ben", 0}, {"cat", 2}, {"dan", 1}, {"eve", 2}};
    for (const auto& [name, label] : folders) {
        QDir().mkpath(user(name));
        QVERIFY(kit::FolderItem(user(name)).setFinderLabel(label));
    }
    chooseFolders();
    w().zipSelectMenu()->setCurrentText("none");
    kit::Listbox* list = w().zipListbox();
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(1) + 20, 5));
    // By label number (None 0, Gray 1, Green 2, Red 6), names in their order among equals.
    QCOMPARE(columnTexts(list, 0), (QStringList{"ben", "dan", "cat", "eve", "ann"}));
    QStringList rows;
    for (const archivertool::FolderRow& row : pane().state().rows)
        rows << row.name;
    QCOMPARE(rows, columnTexts(list, 0));
    // A tick after the sort reaches the folder of its row, and a run archives that one.
    clickCheckBox(list, 1);
    QCOMPARE(checkedNames(list), QStringList{"dan"});
    w().zipStartButton()->click();
    QCOMPARE(namesIn(out()), QStringList{"dan.zip"});
    // Back by name.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(0) + 20, 5));
    QCOMPARE(columnTexts(list, 0), (QStringList{"ann", "ben", "cat", "dan", "eve"}));
    QCOMPARE(pane().state().rows[3].name, QString("dan"));
    QVERIFY(pane().state().rows[3].checked);
}

void TestArchiverPane::destinationButtons()
{
    QStringList revealed;
    Module1::setRevealer([&](const QString& path) { revealed << path; });
    // "Show" without a destination does nothing.
    w().zipShowDestinationButton()->click();
    QVERIFY(revealed.isEmpty());
    kit::dialogs::stageFolder(out());
    w().zipSelectDestinationButton()->click();
    QCOMPARE(w().zipDestinationPathLabel()->text(), out());
    QVERIFY(!pane().zipDestinationPicture.isNull());
    QVERIFY(pane().zipDestinationPicture.toImage() != ArchiverPane::emptyDestinationPicture().toImage());
    w().zipShowDestinationButton()->click();
    QCOMPARE(revealed, QStringList{out()});
    // A cancelled "Select…" keeps the destination and goes on showing it.
    kit::dialogs::stageFolder(QString());
    w().zipSelectDestinationButton()->click();
    QCOMPARE(pane().state().destinationFolder.path(), out());
    QCOMPARE(w().zipDestinationPathLabel()->text(), out());
    // A destination that has gone shows the empty well.
    QVERIFY(QDir(out()).removeRecursively());
    kit::dialogs::stageFolder(out());
    w().zipSelectDestinationButton()->click();
    QCOMPARE(w().zipDestinationPathLabel()->text(), QString("Drop destination folder here"));
    QCOMPARE(w().zipDestinationPathLabel()->palette().color(QPalette::WindowText), QColor(0x7D, 0x7D, 0x7D));
    QCOMPARE(pane().zipDestinationPicture.toImage(), ArchiverPane::emptyDestinationPicture().toImage());
}

void TestArchiverPane::lockingLeavesTheDestinationButtonsLive()
{
    // A run leaves Start/Stop, the destination's "Select…" and "Show", the bars and the log live.
    QCOMPARE(lockedNames().size(), 13);
    for (const char* live :
         {"zipStartButton", "zipSelectDestinationButton", "zipShowDestinationButton", "zipDestinationCanvas",
          "zipDropLabel", "zipProgressBar", "zip2ndProgressbar", "zipProgressLabel", "zipLogTextArea"})
        QVERIFY2(!lockedNames().contains(live), live);
    QCOMPARE(lockedNames().first(), QStringLiteral("zipSelectLabel"));
    QCOMPARE(lockedNames().last(), QStringLiteral("zipChooseSourceFolder"));
    writeFile(out() + "/old.zip", "old\n");
    pane().zipEnableInterface(false);
    for (const QString& name : lockedNames()) {
        if (name != "zipDestinationWell")
            QVERIFY2(!w().control<QWidget>(name)->isEnabled(), qPrintable(name));
    }
    for (const char* name : {"zipSelectDestinationButton", "zipShowDestinationButton", "zipDestinationCanvas",
                             "zipLogTextArea", "zipProgressBar", "zip2ndProgressbar", "zipProgressLabel"})
        QVERIFY2(w().control<QWidget>(name)->isEnabled(), name);
    // The locked well takes no drop.
    QVERIFY(!w().zipDestinationWell()->acceptDrops());
    kit::dialogs::stageFolder(out());
    w().zipSelectDestinationButton()->click();
    QCOMPARE(pane().state().destinationFolder.path(), out());
    pane().zipEnableInterface(true);
    for (const QString& name : lockedNames())
        QVERIFY2(w().control<QWidget>(name)->isEnabled(), qPrintable(name));
    QVERIFY(w().zipDestinationWell()->acceptDrops());
}

QTEST_MAIN(TestArchiverPane)
#include "tst_archiverpane.moc"
