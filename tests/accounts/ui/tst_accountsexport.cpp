/*
 * Works the account grid, the preview list and the Export tab as a user would, by selecting,
 * clicking and editing, and checks both the controls and the globals in Module1 and UsersModule
 * that follow them. The program is started once in initTestCase(), and its single main window
 * serves all the tests, so each test first sets the rows and controls it depends on. fillGrid()
 * supplies rows with predictable names and IDs, and takeAlert() reads and clears the one queued
 * alert.
 */
#include "AccountsPaneTestSupport.h"

#include "accounts/UsersModule.h"
#include "accounts/PaneRules.h"
#include "kit/ui/Application.h"
#include "table/ui/TableBuilder.h"

#include <QImage>

using namespace panetest;

// The account grid, the preview list, the Export tab's buttons and the duplicate options, driven through the real
// main window.
class TestAccountsExport : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. If the check for the window fails, Qt Test skips the test
    // functions, which could do nothing without it.
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
        QVERIFY(Window1::existing());
    }
    void cleanupTestCase() { resetApplication(m_dir); }
    // Drops an alert left by the test before, which takeAlert() would otherwise report as this
    // test's own.
    void init()
    {
        Module1::openingWindow = false;
        Module1::alert = {};
    }

    // ---- Grid and preview list ------------------------------------------------------------------------------------

    void removingSelectedRowsKeepsTheOthersInOrder()
    {
        kit::GridBox* grid = fillGrid(10);
        QVERIFY(!w().RemoveRowButton()->isEnabled());
        grid->selectRow(2);
        QVERIFY(w().RemoveRowButton()->isEnabled());
        QCOMPARE(w().RemoveRowButton()->text(), QString("Remove Row"));
        // Adds to the selection, where a second selectRow() would replace it. Rows 2, 5 and 9 are
        // apart and include the last one.
        grid->selectionModel()->select(grid->gridModel()->index(5, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(grid->gridModel()->index(9, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(w().RemoveRowButton()->text(), QString("Remove Rows"));
        w().RemoveRowButton()->click();
        QCOMPARE(grid->rowCount(), 7);
        QStringList left;
        for (int r = 0; r < grid->rowCount(); ++r)
            left << grid->cell(r, 1);
        // Removal must allow for shifting rows: once row 2 is gone, the old row 5 is at index 4.
        QCOMPARE(left, (QStringList{"n0", "n1", "n3", "n4", "n6", "n7", "n8"}));
        QCOMPARE(grid->columnCount(), 3);
        QCOMPARE(w().NOULabel()->text(), QString("Rows: 7"));
        QCOMPARE(Module1::numofusers, 7);
        // The user table counts from 1, so grid row 0 is entry 1 and the seven names start at
        // index 1.
        QCOMPARE(UsersModule::firstname.mid(1, 7), left);
        grid->clearSelection();
        QVERIFY(!w().RemoveRowButton()->isEnabled());

        grid->selectRow(0);
        w().RemoveRowButton()->click();
        QCOMPARE(grid->rowCount(), 6);
        QCOMPARE(grid->cell(0, 1), QString("n1"));
    }

    void aCellEditReachesTheUserTableAsAFullRebuildWould()
    {
        kit::GridBox* grid = fillGrid(50);
        // Builds the user table from the grid, so that the edits below meet a filled table.
        Module1::ReformatData();
        QCOMPARE(Module1::numofusers, 50);
        // The user's edit, as the cell editor commits it.
        QVERIFY(grid->gridModel()->setData(grid->gridModel()->index(17, 1), "Edited", Qt::EditRole));
        // Grid row 3 is entry 4 of the table, and the ID typed as text arrives there as a number.
        QVERIFY(grid->gridModel()->setData(grid->gridModel()->index(3, 2), "4242", Qt::EditRole));
        QCOMPARE(UsersModule::firstname[18], QString("Edited"));
        QCOMPARE(UsersModule::uid[4], 4242);
        // Copies of what the cell edits produced. The full rebuild below must give the same lists,
        // or the two ways of updating the table have drifted apart.
        const QStringList names = UsersModule::firstname;
        const QList<int> ids = UsersModule::uid;
        Module1::ReformatData();
        QCOMPARE(UsersModule::firstname, names);
        QCOMPARE(UsersModule::uid, ids);
        QCOMPARE(Module1::numofusers, 50);
    }

    void identifierColumnsSortByNumber()
    {
        kit::GridBox* grid = fillGrid(0);
        grid->addRows({{"", "b", "10"}, {"", "a", "9"}, {"", "c", ""}, {"", "B", "100"}});
        grid->sortRows(2, Qt::AscendingOrder);
        // Sorted as text this would be "", 10, 100, 9. The "User ID" heading makes the column sort
        // by value, with the empty cell first.
        QCOMPARE(column(grid, 2), (QStringList{"", "9", "10", "100"}));
        grid->sortRows(1, Qt::AscendingOrder);
        // Names sort without regard to letter case; by character code the capital B would come
        // first.
        QCOMPARE(column(grid, 1), (QStringList{"a", "b", "B", "c"}));

        kit::GridBox* preview = w().PreVWindowListBox();
        preview->removeAllRows();
        preview->setColumnCount(2);
        preview->setHeadings({"User id", "User ID"});
        preview->addRows({{"10", "10"}, {"9", "9"}});
        preview->sortRows(0, Qt::AscendingOrder);
        QCOMPARE(column(preview, 0), (QStringList{"10", "9"})); // " id" in lower case sorts as text here
        preview->sortRows(1, Qt::AscendingOrder);
        QCOMPARE(column(preview, 1), (QStringList{"9", "10"}));
    }

    void rowsAreStripedWithColumnLines()
    {
        kit::GridBox* grid = fillGrid(4);
        grid->setColumnWidths("15,150,150");
        grid->resize(400, 200);
        // A selected row would be painted in the highlight colour and hide its stripe.
        grid->clearSelection();
        // Grabs the viewport without the headings, so row 0 starts at y = 0 and the viewport
        // positions can be used directly as pixel positions.
        const QImage image = grid->viewport()->grab().toImage();
        const int rowHeight = grid->rowHeight(0);
        const int x1 = grid->columnViewportPosition(1);
        // 70 pixels into a column 150 wide keeps the sample well clear of the line at its right
        // edge.
        const int mid = x1 + 70;
        const QColor stripe = QColor::fromRgb(accountsrules::StripeRgb);
        const QColor line = QColor::fromRgb(accountsrules::ColumnLineRgb);
        QCOMPARE(QColor(image.pixel(mid, rowHeight / 2)), stripe);
        QVERIFY(QColor(image.pixel(mid, rowHeight + rowHeight / 2)) != stripe);
        QCOMPARE(QColor(image.pixel(mid, 2 * rowHeight + rowHeight / 2)), stripe);
        const int edge = x1 + grid->columnWidth(1) - 1;
        for (int r = 0; r < 3; ++r)
            QCOMPARE(QColor(image.pixel(edge, r * rowHeight + rowHeight / 2)), line);
        // In the last column the line is sampled one pixel further in than in the others, hence 2
        // and not 1.
        const int lastEdge = grid->columnViewportPosition(2) + grid->columnWidth(2) - 2;
        QCOMPARE(QColor(image.pixel(lastEdge, rowHeight / 2)), line);
    }

    // ---- Export tab and duplicate options ---------------------------------------------------------------------------

    void choosingAKindAsksForItsSetUpAgain()
    {
        // Also a kind that was set up before: every change of the kind asks for its set-up again.
        for (int kind : {0, 3, 0}) {
            // Goes to the neighbouring kind first, so that choosing the wanted one is a real
            // change even if it was already selected.
            w().ExportSelPopup()->setListIndex(kind + 1);
            // The three buttons are enabled by hand, as after a finished set-up, to show that the
            // new choice disables them.
            w().CreateButton()->setEnabled(true);
            w().previewbutton()->setEnabled(true);
            w().ExportToServerButton()->setEnabled(true);
            w().ExportSelPopup()->setListIndex(kind);
            QVERIFY(!w().CreateButton()->isEnabled());
            QVERIFY(!w().previewbutton()->isEnabled());
            QVERIFY(!w().ExportToServerButton()->isEnabled());
        }
    }

    void usersSetUpOpensItsWindowModally()
    {
        w().ExportSelPopup()->setListIndex(0);
        kit::dialogs::clearRequests();
        bool shown = false;
        // Must be staged before the click: the window opens modally, and the callback closes it so
        // that click() can return.
        kit::dialogs::stageWindow("MacOSXSSetup", [&](kit::Window* setup) {
            shown = true;
            setup->close();
        });
        w().SetupButton()->click();
        QVERIFY(shown);
        const auto asked = kit::dialogs::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().kind, kit::dialogs::Kind::Window);
        QCOMPARE(asked.first().title, QString("MacOSXSSetup"));
        QVERIFY(takeAlert().isEmpty());
    }

    void usersExportChecksTheMasterPasswordFirst()
    {
        w().typemenu()->setListIndex(0);
        w().MasterKeyField()->clear();
        w().MasterKeyConfirmField()->clear();
        w().ExportSelPopup()->setListIndex(0);
        // Choosing the export kind has just disabled the button, and a disabled button ignores
        // click().
        w().CreateButton()->setEnabled(true);
        // Planted to show that the old report is cleared even when the export is refused.
        Module1::appendreport = "old report";
        w().CreateButton()->click();
        QCOMPARE(takeAlert(), QString("Master Password must be 3 or more characters."));
        QVERIFY(Module1::appendreport.isEmpty());
    }

    void appendNumberFollowsTheDuplicateOptions()
    {
        w().constructionfield()->setText("<f0> <l0>");
        w().NIDupPopup()->setListIndex(0);
        w().InternalDupCheckBox()->setValue(true);
        w().DupNumberBox()->setChecked(true);
        QVERIFY(Module1::DupNumberBox.value);

        // With this check off and the popup at its first entry, a number has no duplicate to
        // settle, so the box loses both its tick and its use.
        w().InternalDupCheckBox()->setValue(false);
        QVERIFY(!w().DupNumberBox()->isChecked());
        QVERIFY(!w().DupNumberBox()->isEnabled());
        QVERIFY(!Module1::DupNumberBox.value);
        // Another popup entry makes the box usable again, but the lost tick does not come back by
        // itself.
        w().NIDupPopup()->setListIndex(2);
        QVERIFY(w().DupNumberBox()->isEnabled());
        QVERIFY(!w().DupNumberBox()->isChecked());

        w().InternalDupCheckBox()->setValue(true);
        w().DupNumberBox()->setChecked(true);
        // The internal check alone is enough to keep the box usable, and the tick survives the
        // change of the popup.
        w().NIDupPopup()->setListIndex(0);
        QVERIFY(w().DupNumberBox()->isEnabled());
        QVERIFY(w().DupNumberBox()->isChecked());

        // A repeat tag numbers the names already, so it closes the box whatever the two duplicate
        // options say.
        w().constructionfield()->setText("<f0><r3>");
        w().NIDupPopup()->setListIndex(1);
        QVERIFY(!w().DupNumberBox()->isEnabled());
        QVERIFY(!w().DupNumberBox()->isChecked());
        w().constructionfield()->setText("<f0> <l0>");
        w().NIDupPopup()->setListIndex(0);
    }

private:
    // The directory is deleted with the test object, which main() destroys before the application.
    QTemporaryDir m_dir;
};

// Written out because the window needs a kit::Application. Closing a window during a test must not
// end the event loop, so quitting on the last close is turned off.
int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestAccountsExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accountsexport.moc"
