/*
 * Tests the window in which source columns are assigned to import fields, from opening it to
 * importing or cancelling. source() fills the line table in Module1, openWindow() builds the
 * window from it, and the cases then work its controls and read back the lists, the labels and the
 * Module1 globals. Behaviour outside the window is replaced by hooks: importDialogExtensions() for
 * presets, inspector and folder display, and importer::setTableBuilder() for the import itself.
 * m_saves counts the preset writes, which happen only while a preset other than "None" is chosen.
 * The table must be filled before the window opens, since its controls start from those values.
 */
#include "ImportTestSupport.h"
#include "accounts/UsersModule.h"
#include "import/Headings.h"
#include "import/ui/HeadingLists.h"
#include "kit/FolderItem.h"
#include "prefs/PresetFolders.h"
#include "TestData.h"

#include <QDropEvent>
#include <QFile>
#include <QScrollBar>

namespace {

// A source of lines "line k,<colon>k,,end" with a header, in Module1::tline.
void source(int lines, const QString& delim = ",", bool ignore = false)
{
    // Entry 0 is an empty filler, so line k sits at index k. source(3) makes four entries while
    // numofusers is 3.
    Module1::tline = QStringList{QString()};
    for (int k = 1; k <= lines; ++k)
        Module1::tline << QString("line %1,x<colon>%1,,end").arg(k);
    Module1::numofusers = lines;
    Module1::delim = delim;
    Module1::ignoreFirstLine = ignore;
}

ImportDialog& openWindow()
{
    ImportDialog& w = ImportDialog::instance();
    // Lets events posted during opening run before a case inspects the window.
    QTest::qWait(0);
    return w;
}

// The heading must be one of attributeHeadings(): indexOf() gives -1 for others, and there is no
// item at that row.
void doubleClickHeading(ImportDialog& w, const QString& heading)
{
    kit::Listbox* list = w.SDelimiterBox();
    const int row = int(importer::attributeHeadings().indexOf(heading));
    // visualItemRect() is relative to the viewport, so a row scrolled out of sight would give a
    // point the mouse events cannot hit.
    list->scrollToItem(list->item(row, 0));
    const QPoint at = list->visualItemRect(list->item(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Takes ownership of data. The events only borrow it, and sendEvent() returns after they have been
// handled, so deleting it at the end is early enough for no handler to be still using it.
void dropOn(kit::Listbox* list, QMimeData* data, QPoint at)
{
    // The enter event goes first, as in a real drag, where a target accepts the drag before it is
    // given the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    delete data;
}

} // namespace

// Qt Test runs init() before each case and also before each row of a _data table, so every row
// starts with no import window and 57 lines.
class TestImportDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startApplication(m_dir); }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_dir);
    }
    void init()
    {
        // This has to come first: it replaces the whole extension object and would otherwise
        // discard the counting writePreset hook set below. m_saves is cleared by hand because one
        // test object serves all the cases.
        resetImport();
        source(57);
        m_saves = 0;
        importDialogExtensions().writePreset = [this](ImportDialog&) { ++m_saves; };
    }

    void freshWindow()
    {
        // Replaces the 57 lines from init() with a short source.
        source(3);
        ImportDialog& w = openWindow();
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QString("Import"));
        QCOMPARE(w.contentSize(), QSize(822, 503));
        QCOMPARE(listTexts(w.SDelimiterBox()), importer::attributeHeadings());
        QCOMPARE(w.DDelimiterBox()->rowCount(), 0);
        QVERIFY(!w.OKButton()->isEnabled());
        QCOMPARE(w.PresetMenu()->count(), 1);
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        QVERIFY(w.CommaRadio()->isChecked());
        QVERIFY(!w.IgnoreCheckbox()->isChecked());
        // changingSet must be down again once the window has finished opening.
        QVERIFY(!w.changingSet);
        QCOMPARE(w.OKButton()->text(), QString("Import"));
        QCOMPARE(w.StaticText2()->text(), QString("Field delimiter:"));
        QVERIFY(w.StaticText1()->text().contains("\u201CImporting Fields\u201D"));
        // A focus policy of zero is Qt::NoFocus, so this button is not a Tab stop.
        QVERIFY(!w.InspectorButton()->focusPolicy());
        QCOMPARE(w.DataRowsScroll()->pageStep(), 20);
    }

    void opensWithTheCurrentDelimiterAndHeader_data()
    {
        QTest::addColumn<QString>("delim");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QString>("selected");
        QTest::newRow("comma") << "," << false << "CommaRadio";
        QTest::newRow("tab") << "\t" << false << "TabRadio";
        QTest::newRow("colon with header") << ":" << true << "ColonRadio";
        QTest::newRow("semicolon") << ";" << false << "SemiColonRadio";
    }
    void opensWithTheCurrentDelimiterAndHeader()
    {
        QFETCH(QString, delim);
        QFETCH(bool, ignore);
        QFETCH(QString, selected);
        source(57, delim, ignore);
        ImportDialog& w = openWindow();
        QVERIFY(w.control<kit::RadioButton>(selected)->isChecked());
        QCOMPARE(w.IgnoreCheckbox()->isChecked(), ignore);
        // The header line is skipped but still counted: the viewer starts at row 2, and the total
        // stays 57.
        QCOMPARE(w.RowCountLabel()->text(), QString(ignore ? "Row: 2 of 57" : "Row: 1 of 57"));
        // Setting the controls to the current values while opening must not count as a change to a
        // preset.
        QCOMPARE(m_saves, 0);
    }

    void placedOverTheMainWindow()
    {
        Window1& main = Window1::instance();
        main.setGeometry(100, 50, 1000, 700);
        ImportDialog& w = openWindow();
        QCOMPARE(w.geometry().top(), 50);
        // Centred across the main window: its left edge 100, plus half its width of 1000, minus
        // half the import window's 822, gives 189. The tops are aligned at 50 rather than centred.
        QCOMPARE(w.geometry().left(), 100 + 500 - 411);
    }

    // Six double-clicks give five rows, because only the second "First Name" is refused.
    // "<ignore>" and "Group(s)" may repeat, since several columns can be skipped or hold groups.
    void doubleClickAddsOnceExceptIgnoreAndGroups()
    {
        ImportDialog& w = openWindow();
        for (const char* h : {"First Name", "First Name", "<ignore>", "<ignore>", "Group(s)", "Group(s)"})
            doubleClickHeading(w, h);
        QCOMPARE(listTexts(w.DDelimiterBox()),
                 QStringList({"First Name", "<ignore>", "<ignore>", "Group(s)", "Group(s)"}));
        QVERIFY(w.OKButton()->isEnabled());
        // Module1::sor mirrors the chosen headings in order, and the list of available fields
        // loses nothing when one is added.
        QCOMPARE(Module1::sor, listTexts(w.DDelimiterBox()));
        QCOMPARE(listTexts(w.SDelimiterBox()), importer::attributeHeadings());
    }

    // A keyboard user reaches every control: Tab leaves the lists (it does not walk their rows or cells), and
    // Return or Space on a row of "Available Fields:" adds it as its double-click does.
    void theKeyboardReachesEveryControl()
    {
        ImportDialog& w = openWindow();
        w.activateWindow();
        // Without an active window QApplication::focusWidget() is null and the key events would
        // have no target.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        kit::Listbox* available = w.SDelimiterBox();
        available->setFocus();
        available->setCurrentCell(0, 0);
        QStringList reached;
        // The limit ends the loop if the chain never returns to the first list; the comparison
        // below then fails instead of the test hanging.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            reached << focus->objectName();
            if (focus == available)
                break;
        }
        // The table's creation order; Import is disabled until a field is chosen, and of the radio group only the
        // chosen button takes the focus.
        QCOMPARE(reached, QStringList({"DDelimiterBox", "CommaRadio", "CancelButton", "PresetMenu", "NsetButton",
                                       "IgnoreCheckbox", "PushButton1", "FieldDataListBox", "DataRowsScroll",
                                       "SDelimiterBox"}));
        // Tabbing away and round again leaves the current row alone, which shows that the key was
        // not used to move between rows.
        QCOMPARE(available->currentRow(), 0);
        // Shift+Tab goes back the same way.
        QTest::keyClick(available, Qt::Key_Backtab);
        // The last name reached is the starting list itself, so the one before it,
        // "DataRowsScroll", is where going backwards must lead.
        QCOMPARE(QApplication::focusWidget()->objectName(), reached.at(reached.size() - 2));
    }
    void returnOrSpaceAddsTheSelectedField_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void returnOrSpaceAddsTheSelectedField()
    {
        QFETCH(int, key);
        ImportDialog& w = openWindow();
        w.DDelimiterBox()->setRowCount(0);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        kit::Listbox* available = w.SDelimiterBox();
        available->setFocus();
        const int row = int(importer::attributeHeadings().indexOf("Last Name"));
        available->setCurrentCell(row, 0);
        QTest::keyClick(available, Qt::Key(key));
        QCOMPARE(listTexts(w.DDelimiterBox()), QStringList{"Last Name"});
        // Return is also the key for Import. Here the list has to consume it, otherwise the same
        // press could go on to start the import.
        QVERIFY(w.isVisible());
    }

    // The row is put in with setItem(), past AddItem() and its duplicate check, just as a preset
    // might supply it. AddItem() then has to find "first name" equal to "First Name" without
    // regard to case.
    void headingFromAPresetInOtherCaseIsRefused()
    {
        ImportDialog& w = openWindow();
        w.DDelimiterBox()->setRowCount(1);
        w.DDelimiterBox()->setItem(0, 0, new QTableWidgetItem("first name"));
        w.AddItem("First Name");
        QCOMPARE(listTexts(w.DDelimiterBox()), QStringList{"first name"});
    }

    void dropAppendsAtTheEndAndSaves()
    {
        ImportDialog& w = openWindow();
        w.PresetMenu()->addItem("Mine");
        // With "None" chosen no save would take place and the counts below would stay at 0.
        w.PresetMenu()->setCurrentIndex(1);
        for (const char* h : {"A", "B", "C"})
            w.AddItem(h);
        // The three AddItem() calls above save as well, so counting starts again here.
        m_saves = 0;
        kit::Listbox* list = w.DDelimiterBox();
        // The drop lands on "B" in row 1, yet the heading goes to the end: the position of the
        // drop is not used.
        dropOn(list, importer::ui::headingDragData("Password"), list->visualItemRect(list->item(1, 0)).center());
        QCOMPARE(listTexts(list), QStringList({"A", "B", "C", "Password"}));
        QCOMPARE(m_saves, 2); // the append, and the drop itself
        // A drop without a heading saves all the same and adds nothing.
        auto* other = new QMimeData();
        other->setText("plain text");
        // Calls the handler directly, so the data remains the case's own to delete.
        w.DDelimiterBox_DropObject(other, 0);
        delete other;
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(m_saves, 3);
    }

    void dragCarriesTheHeading()
    {
        QString heading;
        // The heading travels in a form of its own, so plain text dragged in from elsewhere is
        // refused even when it spells a valid heading.
        std::unique_ptr<QMimeData> data(importer::ui::headingDragData("Short Name"));
        QVERIFY(importer::ui::headingFromDrag(data.get(), &heading));
        QCOMPARE(heading, QString("Short Name"));
        QMimeData plain;
        plain.setText("Short Name");
        QVERIFY(!importer::ui::headingFromDrag(&plain, &heading));
    }

    void deleteKeyRemovesTheSelectedRow()
    {
        ImportDialog& w = openWindow();
        for (const char* h : {"A", "B", "C"})
            w.AddItem(h);
        kit::Listbox* list = w.DDelimiterBox();
        list->setFocus();
        list->selectRow(1);
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(listTexts(list), QStringList({"A", "C"}));
        // The selection moves to the row above the removed one. When row 0 is removed, as happens
        // below, it goes to the new first row, so repeated presses keep removing rows.
        QCOMPARE(list->selectedItems().first()->text(), QString("A"));
        QCOMPARE(Module1::sor, QStringList({"A", "C"}));
        list->selectRow(0);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(listTexts(list), QStringList({"C"}));
        QCOMPARE(list->selectedItems().first()->text(), QString("C"));
        QVERIFY(w.OKButton()->isEnabled());
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(list->rowCount(), 0);
        // Import is enabled only while at least one field is chosen, so removing the last one
        // disables it again.
        QVERIFY(!w.OKButton()->isEnabled());
        // Nothing selected: the key does nothing.
        w.AddItem("D");
        list->clearSelection();
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(list->rowCount(), 1);
    }

    void delimiterButtonsSplitTheShownLine()
    {
        ImportDialog& w = openWindow();
        w.PresetMenu()->addItem("Mine");
        w.PresetMenu()->setCurrentIndex(1);
        m_saves = 0;
        QCOMPARE(listTexts(w.FieldDataListBox()), QStringList({"line 1", "x\\:1", "", "end"}));
        w.SemiColonRadio()->click();
        QCOMPARE(Module1::delim, QString(";"));
        // The line holds no semicolon, so it stays whole as a single field.
        QCOMPARE(listTexts(w.FieldDataListBox()), QStringList({"line 1,x\\:1,,end"}));
        QCOMPARE(m_saves, 1);
        w.TabRadio()->click();
        QCOMPARE(Module1::delim, QString("\t"));
        // Choosing through the method has the same effect as a click, including the save: one each
        // for semicolon, tab and comma makes 3.
        w.chooseDelimiter(w.CommaRadio());
        QCOMPARE(Module1::delim, QString(","));
        QCOMPARE(w.FieldDataListBox()->rowCount(), 4);
        QCOMPARE(m_saves, 3);
    }

    // Adding a field, changing the delimiter and ticking the header option each save when a preset
    // is chosen; with "None" there is nothing to write to.
    void noPresetChosenNoSave()
    {
        ImportDialog& w = openWindow();
        w.AddItem("First Name");
        w.SemiColonRadio()->click();
        w.IgnoreCheckbox()->click();
        QCOMPARE(m_saves, 0);
    }

    void headerOptionMovesTheViewer()
    {
        ImportDialog& w = openWindow();
        w.IgnoreCheckbox()->click();
        QVERIFY(Module1::ignoreFirstLine);
        // The header becomes unreachable rather than merely skipped at first: the scroll bar's
        // lowest value rises to 2, so setValue(1) below ends at 2.
        QCOMPARE(w.DataRowsScroll()->minimum(), 2);
        QCOMPARE(w.RowCountLabel()->text(), QString("Row: 2 of 57"));
        QCOMPARE(w.FieldDataListBox()->item(0, 0)->text(), QString("line 2"));
        w.DataRowsScroll()->setValue(1);
        QCOMPARE(w.DataRowsScroll()->value(), 2);
        w.DataRowsScroll()->setValue(30);
        QCOMPARE(w.RowCountLabel()->text(), QString("Row: 30 of 57"));
        QCOMPARE(w.FieldDataListBox()->item(0, 0)->text(), QString("line 30"));
        w.IgnoreCheckbox()->click();
        QVERIFY(!Module1::ignoreFirstLine);
        QCOMPARE(w.RowCountLabel()->text(), QString("Row: 1 of 57"));
        // The direct call must move the viewer as the click did.
        w.chooseIgnoreFirstLine(true);
        QCOMPARE(w.RowCountLabel()->text(), QString("Row: 2 of 57"));
    }

    // The header option would start the viewer at row 2, but a source of one line has no such row
    // and keeps showing row 1. An empty source shows "Row: 0 of 0" and no fields, with or without
    // the option.
    void viewerEdgeSources_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("fields");
        QTest::newRow("empty source") << 0 << false << "Row: 0 of 0" << 0;
        QTest::newRow("empty source with header") << 0 << true << "Row: 0 of 0" << 0;
        QTest::newRow("single line") << 1 << false << "Row: 1 of 1" << 4;
        QTest::newRow("single line with header") << 1 << true << "Row: 1 of 1" << 4;
    }
    void viewerEdgeSources()
    {
        QFETCH(int, lines);
        QFETCH(bool, ignore);
        source(lines, ",", ignore);
        ImportDialog& w = openWindow();
        QVERIFY(!w.changingSet);
        QTEST(w.RowCountLabel()->text(), "label");
        QTEST(w.FieldDataListBox()->rowCount(), "fields");
        // 40 lies beyond each of these sources, so the value is held within the range and the
        // label must not change.
        w.DataRowsScroll()->setValue(40);
        QTEST(w.RowCountLabel()->text(), "label");
    }

    void importingListAndViewerScrollTogether()
    {
        // One line of 40 fields, matched by 40 chosen headings below, makes both lists long enough
        // to scroll.
        Module1::tline = {"", QStringList(40, "v").join(",")};
        ImportDialog& w = openWindow();
        for (int i = 0; i < 40; ++i)
            w.AddItem("<ignore>");
        // The scroll ranges are updated when the layout events run, so maximum() is not read
        // before then.
        QTest::qWait(0);
        QScrollBar* list = w.DDelimiterBox()->verticalScrollBar();
        QVERIFY(list->maximum() > 5);
        // The link works both ways: 7 set on the chosen fields reaches the viewer, and 3 set on
        // the viewer comes back. Each field thus stays beside its sample value.
        list->setValue(7);
        QCOMPARE(w.FieldDataListBox()->verticalScrollBar()->value(), 7);
        w.FieldDataListBox()->verticalScrollBar()->setValue(3);
        QCOMPARE(list->value(), 3);
    }

    void listsStripeEveryOtherRow()
    {
        ImportDialog& w = openWindow();
        for (kit::Listbox* list : {w.SDelimiterBox(), w.FieldDataListBox()}) {
            // A selected or current row is painted differently and would hide the stripe being
            // sampled.
            list->clearSelection();
            list->setCurrentItem(nullptr);
            const QImage image = list->viewport()->grab().toImage();
            const QRect row0 = list->visualItemRect(list->item(0, 0));
            const QRect row1 = list->visualItemRect(list->item(1, 0));
            // The stripe is on row 0 and absent from row 1. The pixel is taken at mid-height, 150
            // pixels in from the left edge of the row.
            QCOMPARE(QColor(image.pixel(row0.left() + 150, row0.center().y())), QColor(0xF3, 0xF6, 0xFA));
            QVERIFY(QColor(image.pixel(row1.left() + 150, row1.center().y())) != QColor(0xF3, 0xF6, 0xFA));
            // A selected striped row shows the selection.
            list->selectRow(0);
            // The first image is a snapshot, so the list must be grabbed again to show the
            // selection.
            const QImage selected = list->viewport()->grab().toImage();
            QVERIFY(QColor(selected.pixel(row0.left() + 150, row0.center().y())) != QColor(0xF3, 0xF6, 0xFA));
        }
    }

    void widerWindowWidensTheViewer()
    {
        ImportDialog& w = openWindow();
        const QRect viewer = w.FieldDataListBox()->geometry();
        const QRect ok = w.OKButton()->geometry();
        const QRect available = w.SDelimiterBox()->geometry();
        // 100 wider and 50 higher than the opening 822 by 503. The viewer takes up both amounts,
        // the Import button moves by both without changing size, and the available fields only
        // grow in height.
        w.setContentSize(922, 553);
        QTest::qWait(0);
        QCOMPARE(w.FieldDataListBox()->width(), viewer.width() + 100);
        QCOMPARE(w.FieldDataListBox()->height(), viewer.height() + 50);
        QCOMPARE(w.OKButton()->geometry(), ok.translated(100, 50));
        QCOMPARE(w.SDelimiterBox()->geometry(), available.adjusted(0, 0, 0, 50));
        // The minimum width is the opening width, while the minimum height of 489 is 14 below the
        // opening height.
        QCOMPARE(w.content()->minimumSize(), QSize(822, 489));
    }

    void importFailsWithoutNamesAndComesBack()
    {
        QStringList handed;
        // Stands in for building the table: it records the fields it was handed and reports
        // success only if "First Name" is among them.
        importer::setTableBuilder([&](const QStringList& fields) {
            handed = fields;
            return fields.contains("First Name");
        });
        // A wrong count on purpose. After the failed attempt it must be 57 again, the number of
        // lines in the source.
        Module1::numofusers = 99;
        ImportDialog& w = openWindow();
        w.AddItem("Email Address");
        w.OKButton()->click();
        QCOMPARE(handed, QStringList{"Email Address"});
        QCOMPARE(Module1::numofusers, 57);
        QVERIFY(w.isVisible());
        // OKPressed must be false after a failure, because a window closed with it set skips the
        // clean-up of the main window.
        QVERIFY(!w.OKPressed);
        QCOMPARE(Module1::alert.message, QString("You must choose to import names"));
        QCOMPARE(Module1::alert.explanation, QString("Make sure to import Full Names, First and Last Names, Usernames, "
                                                     "Real Names, short names, or Computer Names."));
        QCOMPARE(Module1::alert.icon, 2);
        QVERIFY(Module1::alert.beep);
        // A second attempt with a name column closes the window and keeps the table.
        Window1::instance().NOULabel()->setText("Rows: 56");
        w.AddItem("First Name");
        QTest::keyClick(&w, Qt::Key_Return);
        QCOMPARE(handed, QStringList({"Email Address", "First Name"}));
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 56"));
    }

    void closingWithoutImportClearsTheImportView_data()
    {
        QTest::addColumn<bool>("failedAttempt");
        QTest::newRow("cancel at once") << false;
        QTest::newRow("cancel after a failed attempt") << true;
    }
    // Cancelling must clear the main window and the user table whether or not an attempt to import
    // has already filled part of it.
    void closingWithoutImportClearsTheImportView()
    {
        QFETCH(bool, failedAttempt);
        // Fails only after resizing the table to 3 rows, so the second data row has a half-made
        // result to clear away.
        importer::setTableBuilder([](const QStringList&) {
            Module1::numofusers = 3;
            Module1::RedimImport(3);
            return false;
        });
        Window1& main = Window1::instance();
        // What an earlier import would have left on show: a path, 12 rows and one imported column.
        main.StaticText1()->setText("/tmp/earlier.csv");
        main.NOULabel()->setText("Rows: 12");
        for (int r = 0; r < 12; ++r)
            main.Grid1()->addRow({});
        Module1::ImportedFields = {"", "First Name"};
        Module1::icols = 1;
        ImportDialog& w = openWindow();
        if (failedAttempt) {
            w.AddItem("Comment");
            w.OKButton()->click();
        }
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        QCOMPARE(main.StaticText1()->text(), QString("n/a"));
        QCOMPARE(main.NOULabel()->text(), QString("Rows: 0"));
        QCOMPARE(main.Grid1()->rowCount(), 0);
        QCOMPARE(Module1::ImportedFields, QStringList{""});
        QCOMPARE(Module1::icols, 0);
        QCOMPARE(Module1::numofusers, 0);
        // Only the filler entry at index 0 is left, which is what an empty table looks like.
        // tableInStep() puts its reason in why, and the failure message shows it.
        QCOMPARE(UsersModule::fullname.size(), 1);
        QString why;
        QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
    }

    void closingCallsTheInspectorsEnd()
    {
        int closes = 0;
        importDialogExtensions().closeInspector = [&](ImportDialog&) { ++closes; };
        ImportDialog& w = openWindow();
        // Set by hand, so the case needs no real inspector; closing the window must call the hook
        // exactly once.
        w.InspectorOpen = true;
        w.close();
        QCOMPARE(closes, 1);
    }

    void showFolderThenActivationRebuildsThePresetMenu()
    {
        QString revealed;
        importDialogExtensions().revealFolder = [&](const QString& path) { revealed = path; };
        int loads = 0;
        importDialogExtensions().presetChosen = [&](ImportDialog&) { ++loads; };
        ImportDialog& w = openWindow();
        // Besides revealing the folder, the click arranges for the next activation to reread it,
        // since the user may have changed files there.
        w.PushButton1()->click();
        const kit::FolderItem folder = Module1::CreatePresetFolder("Import");
        QCOMPARE(revealed, folder.path());
        // Created out of order and with a hidden name. The menu must come out sorted, without
        // ".hidden", and with "None" first, which makes 3 entries.
        for (const char* name : {"Teachers", "Pupils", ".hidden"}) {
            QFile f(folder.child(name).path());
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Drops any calls made so far, so the 1 below is the single reload made as the menu goes
        // back to "None".
        loads = 0;
        w.Event_Activate();
        QCOMPARE(w.PresetMenu()->count(), 3);
        QCOMPARE(w.PresetMenu()->itemText(0), QString("None"));
        QCOMPARE(w.PresetMenu()->itemText(1), QString("Pupils"));
        QCOMPARE(w.PresetMenu()->itemText(2), QString("Teachers"));
        QCOMPARE(w.PresetMenu()->currentIndex(), 0);
        QCOMPARE(loads, 1);
        // Only the first activation after "Show Folder" rebuilds.
        w.PresetMenu()->setCurrentIndex(2);
        w.Event_Activate();
        QCOMPARE(w.PresetMenu()->currentIndex(), 2);
    }

    void extensionButtonsReachTheirParts()
    {
        QStringList calls;
        auto& e = importDialogExtensions();
        e.newPreset = [&](ImportDialog&) { calls << "new"; };
        e.matchHeader = [&](ImportDialog&) { calls << "match"; };
        e.inspectorToggled = [&](ImportDialog&) { calls << "inspector"; };
        e.fieldSelected = [&](ImportDialog&, int row) { calls << QString("field %1").arg(row); };
        ImportDialog& w = openWindow();
        w.NsetButton()->click();
        w.MatchButton()->click();
        w.InspectorButton()->click();
        // The hook receives the zero-based row, so selecting row 2 reports the third field.
        w.FieldDataListBox()->selectRow(2);
        QCOMPARE(calls, QStringList({"new", "match", "inspector", "field 2"}));
        // The button is checkable: the click calls the hook and also leaves it pressed.
        QVERIFY(w.InspectorButton()->isChecked());
    }

private:
    // Holds the application's folders for the whole run and is removed with the test object, after
    // cleanupTestCase().
    QTemporaryDir m_dir;
    int m_saves = 0;
};

QTEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
