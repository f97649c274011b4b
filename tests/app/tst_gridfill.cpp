/*
 * Fills the shared import model with made-up cells, lets the main window copy them into its grid,
 * and compares headings, cells, widths and edit flags with what is expected. Further tests set the
 * row count and the chosen columns, then check which of the three export buttons come on.
 * Everything passes through the static state of Module1 and the one Window1 instance, so a test
 * loads its own inputs before it calls ViewData or ResetCreatePreviewButtons. initTestCase has to
 * start the application first, because the tests work on the started window.
 */
#include "AppTestSupport.h"
#include "app/GridFill.h"
#include "app/services/ExportButtons.h"

#include <QTest>

// The grid fill from the grid model and the export button states.
class TestGridFill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }
    void cleanupTestCase() { resetApplication(m_dir); }

    void columnsOfTheGrid_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("headings");
        // Model columns, counted from 1, that the grid should show; the entry at position c
        // belongs to grid column c + 1.
        QTest::addColumn<QList<int>>("sources");
        QTest::newRow("no groups") << QStringList{"First Name", "Last Name"} << QStringList{" ", "First Name", "Last Name"}
                                   << QList<int>{1, 2};
        QTest::newRow("one groups") << QStringList{"Group(s)", "Username"} << QStringList{" ", "Group(s)", "Username"}
                                    << QList<int>{1, 2};
        // Fields 2 and 3 share one grid column. It stands where the first was but takes its cells
        // from the last, so the first row expects r1c1, r1c3 and r1c4, and r1c2 appears nowhere.
        QTest::newRow("two groups shown as one, with the last's cells")
            << QStringList{"First Name", "Group(s)", "Group(s)", "Last Name"}
            << QStringList{" ", "First Name", "Group(s)", "Last Name"} << QList<int>{1, 3, 4};
        // The heading keeps the spelling of field 1 while the cells come from field 3.
        QTest::newRow("groups heading in any case") << QStringList{"group(s)", "Name", "GROUP(S)"}
                                                    << QStringList{" ", "group(s)", "Name"} << QList<int>{3, 2};
        QTest::newRow("no columns") << QStringList{} << QStringList{" "} << QList<int>{};
    }
    void columnsOfTheGrid()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, headings);
        QFETCH(QList<int>, sources);
        const int rows = 3;
        loadModel(fields, rows);
        Window1& w = Window1::instance();
        // The window outlives each data row, so earlier rows are dropped to let rowCount describe
        // this fill alone.
        w.Grid1()->removeAllRows();
        w.ViewData();
        kit::GridBox* grid = w.Grid1();
        QCOMPARE(grid->headings(), headings);
        QCOMPARE(grid->rowCount(), rows);
        for (int r = 0; r < rows; ++r) {
            QCOMPARE(grid->cell(r, 0), QString());
            for (int c = 0; c < sources.size(); ++c)
                QCOMPARE(grid->cell(r, c + 1), QString("r%1c%2").arg(r + 1).arg(sources[c]));
        }
        // The blank leading column stays read-only; the imported columns can be edited.
        QVERIFY(!grid->gridModel()->isColumnEditable(0));
        for (int c = 1; c < grid->columnCount(); ++c)
            QVERIFY(grid->gridModel()->isColumnEditable(c));
        // The list has 51 entries even when there are no fields, so its length does not follow the
        // column count.
        QCOMPARE(grid->columnWidths().split(',').size(), 51);
        QVERIFY(grid->columnWidths().startsWith("15,150,150"));
    }

    void noRowsSetsHeadingsOnly()
    {
        loadModel({"First Name"}, 0);
        Window1& w = Window1::instance();
        w.Grid1()->removeAllRows();
        w.ViewData();
        QCOMPARE(w.Grid1()->headings(), (QStringList{" ", "First Name"}));
        QCOMPARE(w.Grid1()->rowCount(), 0);
    }

    void moreThanFiftyColumnsKeepTheDefaultWidth()
    {
        QStringList fields;
        for (int i = 1; i <= 55; ++i)
            fields << QString("F%1").arg(i);
        loadModel(fields, 1);
        Window1& w = Window1::instance();
        w.Grid1()->removeAllRows();
        w.ViewData();
        QCOMPARE(w.Grid1()->columnCount(), 56);
        // Counting from 0, column 50 matches the last of the 51 widths checked in
        // columnsOfTheGrid.
        QCOMPARE(w.Grid1()->columnWidth(50), 150);
    }

    // Kind × rows × custom columns, after the kind's set-up is confirmed.
    void buttonStates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("columns");
        QTest::addColumn<bool>("exportOn");
        QTest::addColumn<bool>("serverOn");
        for (int kind = 0; kind < 6; ++kind) {
            // Kinds 0 to 2 can also be sent to the server, 3 to 5 only exported; both need rows.
            const bool toServer = kind < 3;
            QTest::addRow("kind %d, rows", kind) << kind << 4 << true << true << toServer;
            QTest::addRow("kind %d, no rows", kind) << kind << 0 << true << false << false;
        }
        // Kind 2 also needs a chosen column, whereas kind 0 is ready with rows alone.
        QTest::newRow("custom text without columns") << 2 << 4 << false << false << false;
        QTest::newRow("users without custom columns") << 0 << 4 << false << true << true;
    }
    void buttonStates()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(bool, columns);
        QFETCH(bool, exportOn);
        QFETCH(bool, serverOn);
        Window1& w = Window1::instance();
        w.ExportSelPopup()->setListIndex(kind);
        // Turns all three off first, so a button found on was enabled for this data row.
        w.ResetButtons();
        Module1::numofusers = rows;
        Module1::sor = columns ? QStringList{"<First Name>"} : QStringList{};
        Module1::ResetCreatePreviewButtons();
        QCOMPARE(w.CreateButton()->isEnabled(), exportOn);
        QCOMPARE(w.previewbutton()->isEnabled(), exportOn);
        QCOMPARE(w.ExportToServerButton()->isEnabled(), serverOn);
    }

    void sendToServerNeverStaysOnAlone()
    {
        Window1& w = Window1::instance();
        w.ExportSelPopup()->setListIndex(2);
        w.ResetButtons();
        Module1::numofusers = 4;
        Module1::sor = {"<First Name>"};
        Module1::ResetCreatePreviewButtons();
        QVERIFY(w.ExportToServerButton()->isEnabled());
        // Confirmed again with no column: all three go off together.
        Module1::sor.clear();
        Module1::ResetCreatePreviewButtons();
        QVERIFY(!w.CreateButton()->isEnabled());
        QVERIFY(!w.ExportToServerButton()->isEnabled());
    }

    void resetDisablesAllThree()
    {
        Window1& w = Window1::instance();
        w.CreateButton()->setEnabled(true);
        w.previewbutton()->setEnabled(true);
        w.ExportToServerButton()->setEnabled(true);
        w.ResetButtons();
        QVERIFY(!w.CreateButton()->isEnabled());
        QVERIFY(!w.previewbutton()->isEnabled());
        QVERIFY(!w.ExportToServerButton()->isEnabled());
    }

private:
    // Each cell names its own position: row 2, column 3 holds r2c3, so a wrong source column shows
    // in the compared text.
    static void loadModel(const QStringList& fields, int rows)
    {
        Module1::icols = int(fields.size());
        // Fields are counted from 1; the empty string in slot 0 keeps their indexes in step with
        // the matrix columns.
        Module1::ImportedFields = QStringList{QString()} + fields;
        Module1::numofusers = rows;
        Module1::ImportMatrix.redim(rows, Module1::icols);
        for (int r = 1; r <= rows; ++r)
            for (int k = 1; k <= Module1::icols; ++k)
                Module1::ImportMatrix.set(r, k, QString("r%1c%2").arg(r).arg(k));
    }
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestGridFill)
#include "tst_gridfill.moc"
