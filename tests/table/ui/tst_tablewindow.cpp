#include "../../app/AppTestSupport.h"
#include "../TableTestSupport.h"
#include "TestData.h"
#include "import/HandOver.h"
#include "import/ui/ImportDialog.h"
#include "table/ui/TableBuilder.h"

#include <QFile>
#include <QTest>

namespace {

// The Accounts grid filled from the grid model the way the main window draws it.
void drawIntoGrid1()
{
    const FakeGrid drawn = drawnGrid();
    kit::GridBox* grid = Window1::instance().Grid1();
    grid->removeAllRows();
    grid->setColumnCount(int(drawn.headings.size()));
    grid->setHeadings(drawn.headings);
    for (int c = 1; c < drawn.headings.size(); ++c)
        grid->setColumnEditable(c, true);
    grid->addRows(drawn.rows);
}

// A cell edited the way the user edits it: through the model, which reports the edit.
void typeInto(int row, int column, const QString& text)
{
    kit::GridModel* model = Window1::instance().Grid1()->gridModel();
    QVERIFY(model->setData(model->index(row, column), text, Qt::EditRole));
}

ImportDialog& openImportWindow()
{
    ImportDialog& w = ImportDialog::instance();
    QTest::qWait(0);
    return w;
}

} // namespace

class TestTableWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }
    void cleanupTestCase()
    {
        if (ImportDialog* d = ImportDialog::existing()) {
            d->OKPressed = true;
            delete d;
        }
        resetApplication(m_dir);
    }
    void init()
    {
        if (ImportDialog* d = ImportDialog::existing()) {
            d->OKPressed = true;
            delete d;
        }
        usertable::ui::install();
        Module1::ImportedShellPath = QStringLiteral("/srv/pupils.csv");
        delimitedSource(fixtureLines("pupils.csv"), ",", true);
        Module1::numofusers = 10;
    }

    // The import window's Import runs the build: the table filled, the labels set, the window gone.
    void importButtonBuildsTheTable()
    {
        Window1& main = Window1::instance();
        main.Grid1()->addRow({});
        ImportDialog& w = openImportWindow();
        for (const QString& field : QStringList{"First Name", "<ignore>", "<ignore>", "Last Name"})
            w.AddItem(field);
        QCOMPARE(w.importingFields().size(), 4);
        w.OKButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        QCOMPARE(Module1::numofusers, 10);
        QCOMPARE(main.NOULabel()->text(), QString("Rows: 10"));
        QCOMPARE(main.StaticText1()->text(), QString("/srv/pupils.csv"));
        QVERIFY(Module1::hasusers);
        QVERIFY(UsersModule::tableInStep());
        QCOMPARE(UsersModule::lastname.at(10), QString("Isak"));
    }

    // The import window closed without importing, at once or after an attempt that named nobody: the table, its
    // records and the grid model cut back together, whatever the import had counted.
    void closedWithoutImporting_data()
    {
        QTest::addColumn<bool>("failedAttempt");
        QTest::newRow("cancel at once") << false;
        QTest::newRow("cancel after an attempt without names") << true;
    }
    void closedWithoutImporting()
    {
        QFETCH(bool, failedAttempt);
        QVERIFY(Module1::FormatData(fixtureLines("pupils-fields.txt")));
        drawIntoGrid1();
        Module1::hasusers = false;
        Module1::numofusers = 57; // the import counts the new source's lines before the window opens
        ImportDialog& w = openImportWindow();
        if (failedAttempt) {
            w.AddItem("Comment");
            w.OKButton()->click();
            QVERIFY(w.isVisible());
            QCOMPARE(Module1::numofusers, 10);
            QVERIFY(UsersModule::tableInStep());
        }
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        Window1& main = Window1::instance();
        QCOMPARE(Module1::numofusers, 0);
        QString why;
        QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
        QCOMPARE(main.NOULabel()->text(), QString("Rows: 0"));
        QCOMPARE(main.StaticText1()->text(), QString("n/a"));
        QCOMPARE(main.Grid1()->rowCount(), 0);
        // An edit-free rebuild of the empty grid keeps it so.
        Module1::ReformatData();
        QVERIFY(UsersModule::tableInStep());
    }

    // Import, edit in the Accounts grid, rebuild: the edit is in the table, every other value as imported; the
    // one-row update ends with the table the whole rebuild gives.
    void editInTheGrid()
    {
        QVERIFY(Module1::FormatData(fixtureLines("pupils-fields.txt")));
        drawIntoGrid1();
        const QStringList imported = tableDump(false);
        kit::GridBox* grid = Window1::instance().Grid1();
        const int lastName = int(grid->headings().indexOf("Last Name"));

        // The first edit after an import rebuilds the whole table.
        typeInto(1, lastName, " Dahl ");
        Module1::ReformatRow(1);
        QStringList expected = imported;
        expected.replaceInStrings(QStringLiteral("s2[2]=Cole"), QStringLiteral("s2[2]= Dahl "));
        QCOMPARE(tableDump(false), expected);

        // Later edits of one row each: the same table as a whole rebuild.
        const int groups = int(grid->headings().indexOf("Group(s)"));
        typeInto(6, groups, "a,b");
        Module1::ReformatRow(6);
        UsersModule::username[1] = QStringLiteral("formulated");
        typeInto(0, lastName, "Berg-Lund");
        Module1::ReformatRow(0);
        const QStringList oneRow = tableDump();
        Module1::ReformatData();
        QCOMPARE(tableDump(), oneRow);
        QCOMPARE(Module1::Users[7]->Groups, (QStringList{"a", "b"}));
        QCOMPARE(UsersModule::lastname[1], QString("Berg-Lund"));
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 10"));
    }

    // After the grid was sorted, a one-row update would mix orders: the table follows the grid's order.
    void sortedGridThenEdit()
    {
        QVERIFY(Module1::FormatData(fixtureLines("pupils-fields.txt")));
        drawIntoGrid1();
        Module1::ReformatData();
        kit::GridBox* grid = Window1::instance().Grid1();
        const int lastName = int(grid->headings().indexOf("Last Name"));
        grid->sortRows(lastName, Qt::DescendingOrder);
        QCOMPARE(UsersModule::lastname[1], QString("Berg")); // sorting alone does not rebuild
        typeInto(0, int(grid->headings().indexOf("Comment")), "top");
        Module1::ReformatRow(0);
        for (int r = 1; r <= Module1::numofusers; ++r)
            QCOMPARE(UsersModule::lastname[r], grid->cell(r - 1, lastName));
        QCOMPARE(UsersModule::ASIPComment[1], QString("top"));
    }

    // Removed rows: the pane removes them from the grid and asks for one rebuild.
    void removedRowsInTheGrid()
    {
        QVERIFY(Module1::FormatData(fixtureLines("pupils-fields.txt")));
        drawIntoGrid1();
        UsersModule::lastname[0] = QStringLiteral("scratch");
        kit::GridBox* grid = Window1::instance().Grid1();
        for (int row : {9, 4, 1})
            grid->removeRow(row);
        Module1::ReformatData();
        QCOMPARE(UsersModule::lastname, (QStringList{"scratch", "Berg", "", "Dahl", "Falk", "Gran", "", "Holm"}));
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 7"));
        while (grid->rowCount() > 0)
            grid->removeRow(0);
        Module1::ReformatRow(0);
        QCOMPARE(Module1::numofusers, 0);
        QVERIFY(UsersModule::tableInStep());
        QCOMPARE(UsersModule::lastname, QStringList{"scratch"});
        QCOMPARE(Window1::instance().NOULabel()->text(), QString("Rows: 0"));
    }

    // Once the main window draws the grid itself, what it draws rebuilds to the imported table.
    void drawnByTheMainWindow()
    {
        QVERIFY(Module1::FormatData(fixtureLines("pupils-fields.txt")));
        kit::GridBox* grid = Window1::instance().Grid1();
        if (grid->rowCount() == 0)
            QSKIP("the main window does not draw the grid model yet");
        const QStringList imported = tableDump(false);
        QCOMPARE(grid->rowCount(), 10);
        Module1::ReformatData();
        QCOMPARE(tableDump(false), imported);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"
