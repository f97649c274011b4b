// The Archiver pane driven through the real main window: folders chosen with the dialogs and by drops, the rows and
// their labels, the selection menus, Start, Stop and Quit while a run works, and the archives read back.
#include "../ArchiverTestSupport.h"
#include "../../../app/AppTestSupport.h"
#include "accounts/UsersModule.h"
#include "app/Menu.h"
#include "app/services/SystemUtil.h"
#include "tools/archiver/ArchivePool.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ui/ArchiverPane.h"

#include <QAction>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <functional>

using namespace ArchiverTest;

namespace {

// The entries an archive of the folder must hold, in walk order: every file with its bytes and every link with
// its target text, under the folder's own name, each folder first as an entry of its own; pipes left out.
void expectedEntries(const kit::FolderItem& folder, const QString& prefix, QList<QPair<QString, QByteArray>>* out)
{
    const QString itemPrefix = prefix + folder.name() + QLatin1Char('/');
    out->append({itemPrefix, QByteArray()});
    for (const kit::FolderItem& entry : folder.children()) {
        if (entry.isSymlink())
            out->append({itemPrefix + entry.name(), linkTarget(entry.path())});
        else if (entry.isFolder())
            expectedEntries(entry, itemPrefix, out);
        else if (QFileInfo(entry.path()).isFile())
            out->append({itemPrefix + entry.name(), readFile(entry.path())});
    }
}

QList<QPair<QString, QByteArray>> archived(const ZipListing& listing)
{
    QList<QPair<QString, QByteArray>> entries;
    for (const ZipEntry& e : listing.entries)
        entries.append({QString::fromUtf8(e.name), e.data});
    return entries;
}

int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QStringList columnTexts(const kit::Listbox* list, int column)
{
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << (list->item(r, column) ? list->item(r, column)->text() : QString());
    return texts;
}

QStringList checkedNames(const kit::Listbox* list)
{
    QStringList names;
    for (int r = 0; r < list->rowCount(); ++r) {
        if (list->item(r, 0)->checkState() == Qt::Checked)
            names << list->item(r, 0)->text();
    }
    return names;
}

// Drops the item on the control as the desktop does: the drag enters, then the item is let go.
void drop(QWidget* target, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent let(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &let);
}

// Clicks the check box of the row's name cell.
void clickCheckBox(kit::Listbox* list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(list->item(row, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = list->item(row, 0)->text();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

Qt::Alignment alignment(const QTableWidgetItem* cell)
{
    return cell->data(Qt::TextAlignmentRole).value<Qt::Alignment>();
}

const QColor kListGrey(0xED, 0xED, 0xED);

} // namespace

class TestArchiverPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
    void runFromTheWindow();
    void aRerunNamesTheArchivesItReplaced();
    void failuresAreReportedNotDone();
    void stopFromTheWindowKeepsTheOldArchive();
    void selectDuringARunRedirectsTheFoldersLeft();
    void quitIsRefusedWhileTheRunWorks();
    void resizingRetruncatesTheFileBeingRead();

private:
    Window1& w() { return Window1::instance(); }
    ArchiverPane& pane() { return w().archiver(); }
    // The names of the controls a run locks, in the order the pane sets them.
    QStringList lockedNames()
    {
        QStringList names;
        for (const QWidget* control : pane().lockedControls())
            names << control->objectName();
        return names;
    }
    QString users() const { return m_temp->filePath("Users"); }
    QString out() const { return m_temp->filePath("Archives"); }
    QString user(const QString& name) const { return users() + QLatin1Char('/') + name; }
    // Chooses the users' parent folder and the destination with the pane's buttons.
    void chooseFolders();
    // Calls step once, the first time the run reads a chunk of a file.
    void duringTheRun(std::function<void()> step);

    QTemporaryDir m_appDir;
    std::unique_ptr<QTemporaryDir> m_temp;
    int m_renewed = 0;
};

void TestArchiverPane::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QDir().mkpath(users());
    QDir().mkpath(out());
    resetApplication(m_appDir);
    m_renewed = 0;
    ArchiverPane::renewAnimationTimer() = [this](MainWindowLink&) { ++m_renewed; };
    app::initModuleState();
    app::startUp();
    w().show();
    w().PagePanel1()->setValue(4);
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
}

void TestArchiverPane::cleanup()
{
    ZipModule::FolderPool::setLockstep(false);
    ArchiverPane::renewAnimationTimer() = {};
    Module1::setRevealer({});
    resetApplication(m_appDir);
    m_temp.reset();
}

void TestArchiverPane::chooseFolders()
{
    kit::dialogs::stageFolder(users());
    w().zipChooseSourceFolder()->click();
    kit::dialogs::stageFolder(out());
    w().zipSelectDestinationButton()->click();
}

void TestArchiverPane::duringTheRun(std::function<void()> step)
{
    auto once = std::make_shared<bool>(false);
    connect(w().zip2ndProgressbar(), &QProgressBar::valueChanged, &w(), [once, step](int value) {
        if (value > 0 && !*once) {
            *once = true;
            step();
        }
    });
}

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

void TestArchiverPane::runFromTheWindow()
{
    // alice: nested folders, an empty file, names beyond ASCII, a hidden file, a file of three chunks, a link and
    // a pipe; bob: one file; carol is left unticked.
    writeFile(user("alice/Documents/Zoë/résumé.txt"), "curriculum vitae\n");
    writeFile(user("alice/Documents/empty.txt"), QByteArray());
    writeFile(user("alice/.profile"), "export A=1\n");
    writeFile(user("alice/Pictures/big.raw"), noise(250000, 7));
    QDir().mkpath(user("alice/Empty/Deeper"));
    makeLink("/etc/passwd", user("alice/passwords"));
    makeFifo(user("alice/pipe"));
    writeFile(user("bob/b.txt"), "bob\n");
    writeFile(user("carol/c.txt"), "carol\n");
    chooseFolders();
    kit::Listbox* list = w().zipListbox();
    clickCheckBox(list, 2);
    QCOMPARE(checkedNames(list), (QStringList{"alice", "bob"}));
    w().zipSetLabelMenu()->setCurrentText("Green");

    // The pool's jobs wait at each chunk until the window has taken it up: the window shows every chunk of alice's
    // folder on any machine, however busy, and however many cores the pool has.
    ZipModule::FolderPool::setLockstep(true);
    QStringList during;
    QList<int> folderValues;
    connect(w().zip2ndProgressbar(), &QProgressBar::valueChanged, &w(), [&](int v) { folderValues << v; });
    duringTheRun([&] {
        during << w().zipStartButton()->text();
        for (const char* name : {"zipListbox", "zipSelectMenu", "zipSetLabelMenu", "zipChooseSourceFolder"})
            during << QString("%1 %2").arg(name).arg(int(w().control<QWidget>(name)->isEnabled()));
        for (const char* name : {"zipStartButton", "zipSelectDestinationButton", "zipShowDestinationButton"})
            during << QString("%1 %2").arg(name).arg(int(w().control<QWidget>(name)->isEnabled()));
        during << w().zipProgressLabel()->text().section('/', -1);
    });
    w().zipStartButton()->click();

    QCOMPARE(during, (QStringList{"Stop", "zipListbox 0", "zipSelectMenu 0", "zipSetLabelMenu 0",
                                  "zipChooseSourceFolder 0", "zipStartButton 1", "zipSelectDestinationButton 1",
                                  "zipShowDestinationButton 1", "big.raw"}));
    // The big file's three chunks: 100,000, 200,000 and 250,000 of the folder's bytes.
    QVERIFY(folderValues.size() >= 3);
    QCOMPARE(namesIn(out()), (QStringList{"alice.zip", "bob.zip"}));
    for (const char* name : {"alice", "bob"}) {
        const QString archive = out() + "/" + name + ".zip";
        const ZipListing listing = readZip(archive);
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        QList<QPair<QString, QByteArray>> expected;
        expectedEntries(kit::FolderItem(user(name)), QString(), &expected);
        QCOMPARE(archived(listing), expected);
        QCOMPARE(unzipTest(archive), QString());
        QCOMPARE(modeOf(archive), 0600);
        QCOMPARE(kit::FolderItem(user(name)).finderLabel(), 2);
    }
    // Five files and links, six folders (alice, Documents, Zoë, Pictures, Empty and the empty Deeper).
    QCOMPARE(readZip(out() + "/alice.zip").entries.size(), 11);
    QCOMPARE(kit::FolderItem(user("carol")).finderLabel(), 0);

    const QStringList log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.size(), 5);
    QVERIFY2(log[0].startsWith(user("alice") + " (11 items, "), qPrintable(log[0]));
    QVERIFY(log[0].endsWith(" MB)"));
    QCOMPARE(log[1], QString("   Left out: %1 is not a file, folder or link.").arg(user("alice/pipe")));
    QVERIFY2(log[2].startsWith(user("bob") + " (1 items, 0.00 MB)"), qPrintable(log[2]));
    QCOMPARE(log[3], QString("Archives: 2 new, 0 replaced an earlier one."));
    QCOMPARE(log[4], QString("Done."));

    // The pane as it was, the labelled rows showing their new label, both bars and the file label cleared.
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
    QVERIFY(w().zipStartButton()->isEnabled());
    QCOMPARE(w().zipTimer()->mode(), 2);
    QCOMPARE(columnTexts(list, 1), (QStringList{"Green", "Green", "None"}));
    QCOMPARE(w().zipProgressBar()->value(), 0);
    QCOMPARE(w().zipProgressBar()->maximum(), 20);
    QCOMPARE(w().zip2ndProgressbar()->value(), 0);
    QCOMPARE(w().zipProgressLabel()->text(), QString());
    QVERIFY(ZipModule::curFilePath.isEmpty());
    for (const QString& name : lockedNames())
        QVERIFY2(w().control<QWidget>(name)->isEnabled(), qPrintable(name));
    // The label filter sees the new labels.
    w().zipSelectLabelMenu()->setCurrentText("Green");
    QCOMPARE(checkedNames(list), (QStringList{"alice", "bob"}));
}

// The same folders archived again: each archive replaces the earlier one of its name, and the log says so under the
// folder's line; the end counts the new archives and those that replaced one.
void TestArchiverPane::aRerunNamesTheArchivesItReplaced()
{
    writeFile(user("alice/a.txt"), "a\n");
    writeFile(user("bob/b.txt"), "b\n");
    chooseFolders();
    kit::Listbox* list = w().zipListbox();
    clickCheckBox(list, 1);
    QCOMPARE(checkedNames(list), QStringList{"alice"});
    w().zipStartButton()->click();
    QStringList log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.mid(1), (QStringList{"Archives: 1 new, 0 replaced an earlier one.", "Done."}));

    clickCheckBox(list, 1);
    QCOMPARE(checkedNames(list), (QStringList{"alice", "bob"}));
    w().zipStartButton()->click();
    log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.size(), 5);
    QVERIFY2(log[0].startsWith(user("alice") + " (1 items, "), qPrintable(log[0]));
    QCOMPARE(log[1], QString("   Replaced the earlier archive %1/alice.zip.").arg(out()));
    QVERIFY2(log[2].startsWith(user("bob") + " (1 items, "), qPrintable(log[2]));
    QCOMPARE(log.mid(3), (QStringList{"Archives: 1 new, 1 replaced an earlier one.", "Done."}));
    QCOMPARE(namesIn(out()), (QStringList{"alice.zip", "bob.zip"}));

    // Once more: every archive replaces its own.
    w().zipStartButton()->click();
    log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.count(QString("   Replaced the earlier archive %1/alice.zip.").arg(out())), 1);
    QCOMPARE(log.count(QString("   Replaced the earlier archive %1/bob.zip.").arg(out())), 1);
    QCOMPARE(log.mid(log.size() - 2), (QStringList{"Archives: 0 new, 2 replaced an earlier one.", "Done."}));
    for (const char* name : {"alice", "bob"})
        QCOMPARE(unzipTest(out() + "/" + name + ".zip"), QString());
}

void TestArchiverPane::failuresAreReportedNotDone()
{
    writeFile(user("alice/a.txt"), "a\n");
    writeFile(user("bob/b.txt"), "b\n");
    chooseFolders();
    w().zipSetLabelMenu()->setCurrentText("Red");
    // The destination goes away after it was chosen.
    QVERIFY(QDir(out()).removeRecursively());
    w().zipStartButton()->click();
    const QStringList log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.count(QString("   Not archived: the destination folder %1 is not available.").arg(out())), 2);
    QCOMPARE(log.last(), QString("Finished with 2 errors."));
    QCOMPARE(kit::FolderItem(user("alice")).finderLabel(), 0);
    QCOMPARE(columnTexts(w().zipListbox(), 1), (QStringList{"None", "None"}));
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
}

void TestArchiverPane::stopFromTheWindowKeepsTheOldArchive()
{
    writeFile(user("alice/a.bin"), noise(2000000, 3));
    writeFile(user("bob/b.txt"), "b\n");
    writeFile(out() + "/alice.zip", "the last good archive");
    chooseFolders();
    w().zipSetLabelMenu()->setCurrentText("Red");
    // Stop is clicked while alice's file is being read, as a click arrives between two chunks: posted when the first
    // chunk shows on the bar, it is delivered by the run's own event processing before the next chunk.
    duringTheRun(
        [this] { QMetaObject::invokeMethod(w().zipStartButton(), &QPushButton::click, Qt::QueuedConnection); });
    w().zipStartButton()->click();

    QCOMPARE(namesIn(out()), QStringList{"alice.zip"});
    QCOMPARE(readFile(out() + "/alice.zip"), QByteArray("the last good archive"));
    QCOMPARE(kit::FolderItem(user("alice")).finderLabel(), 0);
    QCOMPARE(columnTexts(w().zipListbox(), 1), (QStringList{"None", "None"}));
    const QString log = w().zipLogTextArea()->text();
    QVERIFY2(log.endsWith("\r   Stopped: no archive was written for this folder. The archive already there is "
                          "unchanged.\rStopped, incomplete."),
             qPrintable(log));
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
    QVERIFY(!ZipModule::wantsAbort);
    QVERIFY(w().zipListbox()->isEnabled());
}

void TestArchiverPane::selectDuringARunRedirectsTheFoldersLeft()
{
    writeFile(user("alice/a.bin"), noise(300000, 4));
    writeFile(user("bob/b.txt"), "b\n");
    const QString other = m_temp->filePath("Other");
    QDir().mkpath(other);
    chooseFolders();
    bool stopLive = false;
    duringTheRun([&] {
        kit::dialogs::stageFolder(other);
        w().zipSelectDestinationButton()->click();
        stopLive = w().zipStartButton()->isEnabled() && w().zipStartButton()->text() == "Stop";
    });
    w().zipStartButton()->click();
    // The folder being archived keeps the destination it started with; the next one goes to the new one.
    QVERIFY(stopLive);
    QCOMPARE(namesIn(out()), QStringList{"alice.zip"});
    QCOMPARE(namesIn(other), QStringList{"bob.zip"});
    QCOMPARE(w().zipDestinationPathLabel()->text(), other);
    QVERIFY(w().zipLogTextArea()->text().endsWith("Done."));
}

void TestArchiverPane::quitIsRefusedWhileTheRunWorks()
{
    writeFile(user("alice/a.bin"), noise(1000000, 5));
    chooseFolders();
    w().PagePanel1()->setValue(0);
    bool refused = false;
    duringTheRun([&] {
        Menu::existing()->item("FileQuit")->trigger();
        refused = w().isVisible() && Module1::alert.pending && Module1::alert.message == "Archiver is working";
        QCOMPARE(w().PagePanel1()->value(), 4);
        w().zipStartButton()->click();
    });
    w().zipStartButton()->click();
    QVERIFY(refused);
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
    // Once the run is over, the window may close.
    QVERIFY(w().close());
}

void TestArchiverPane::resizingRetruncatesTheFileBeingRead()
{
    const QString deep = "alice/a folder with a long name/another folder with a long name/and a third one/and a fourth "
                         "folder/and a fifth folder to make the path longer still/";
    const QString file = user(deep + "the file being read.bin");
    writeFile(file, noise(300000, 9));
    chooseFolders();
    QString before;
    QString after;
    int room = 0;
    duringTheRun([&] {
        before = w().zipProgressLabel()->text();
        w().setContentSize(1200, 558);
        room = w().zipProgressLabel()->width() / 6 - 2;
        after = w().zipProgressLabel()->text();
    });
    w().zipStartButton()->click();
    // 97 characters at the layout's width, more once the label has grown with the window.
    QCOMPARE(before, Module1::TruncatePath(file, 596 / 6 - 2));
    QCOMPARE(room, (596 + 1200 - 855) / 6 - 2);
    QVERIFY(file.size() > room);
    QCOMPARE(after, Module1::TruncatePath(file, room));
    QVERIFY(after.size() > before.size());
    QVERIFY(after.endsWith(QChar(0x2026) + QString("/the file being read.bin")));
}

QTEST_MAIN(TestArchiverPane)
#include "tst_archiverpane.moc"
