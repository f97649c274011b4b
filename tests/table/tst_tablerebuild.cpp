#include "TableTestSupport.h"
#include "TestData.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The pupils fixture built, and the grid as the main window draws it.
FakeGrid importedPupils()
{
    freshTable();
    UsersModule::lastname[0] = QStringLiteral("scratch");
    delimitedSource(fixtureLines("pupils.csv"), ",", true);
    RecordedWindow window;
    usertable::build(fixtureLines("pupils-fields.txt"), window.link());
    return drawnGrid();
}

// The table without the grid model, whose columns follow the import in a build and the grid in a rebuild.
QStringList arraysDump()
{
    return tableDump(false);
}

} // namespace

class TestTableRebuild : public QObject
{
    Q_OBJECT
private slots:
    // Import, draw, rebuild without an edit: every value comes back, and the grid model follows the grid.
    void roundTripKeepsEveryValue()
    {
        FakeGrid grid = importedPupils();
        const QStringList imported = arraysDump();
        QCOMPARE(grid.headings.size(), 10); // the two "Group(s)" columns shown as one
        RecordedWindow window;
        QVERIFY(usertable::rebuild(grid, window.link()));
        QCOMPARE(arraysDump(), imported);
        QCOMPARE(window.calls, QStringList{"Rows: 10"});
        QCOMPARE(Module1::ImportMatrix.ubound(2), 9);
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 9; ++c)
                QCOMPARE(Module1::ImportMatrix.at(r, c), grid.rows[size_t(r - 1)][c]);
        // What the import left for the rest of the system stays.
        QCOMPARE(Module1::icols, 10);
        QCOMPARE(Module1::ImportedFields.size(), 11);
    }

    // An edited cell is carried into its row, untrimmed; every other value stays as imported.
    void editedCell_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("changed");
        QTest::newRow("first name with blanks") << 3 << "Last Name"
                                                << "  Roe "
                                                << "s2[3]=  Roe ";
        QTest::newRow("negative user id") << 2 << "User ID"
                                          << "-12"
                                          << "i0[2]=-12";
        QTest::newRow("groups") << 5 << "Group(s)"
                                << "x, y"
                                << "groups[5]=x| y";
        QTest::newRow("password type") << 1 << "Password Type"
                                       << "plain"
                                       << "s11[1]=ClearText";
    }
    void editedCell()
    {
        QFETCH(int, row);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        QFETCH(QString, changed);
        FakeGrid grid = importedPupils();
        const QStringList before = arraysDump();
        const int column = int(grid.headings.indexOf(heading));
        QVERIFY(column > 0);
        grid.rows[size_t(row - 1)][column] = text;
        RecordedWindow window;
        QVERIFY(usertable::rebuild(grid, window.link()));
        const QStringList after = arraysDump();
        QVERIFY2(after.contains(changed), qPrintable(after.join('\n')));
        int differences = 0;
        for (const QString& line : after)
            differences += !before.contains(line);
        QVERIFY(differences >= 1 && differences <= 2); // the array and, for groups, ASIPGroupI
        QCOMPARE(Module1::ImportMatrix.at(row, column), heading == "Password Type" ? QString("ClearText") : text);
    }

    // Removed rows: the rest moves up in grid order; element 0 stays.
    void removedRows_data()
    {
        QTest::addColumn<QList<int>>("removed");
        QTest::newRow("one") << QList<int>{0};
        QTest::newRow("three of ten") << QList<int>{1, 4, 9};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    }
    void removedRows()
    {
        QFETCH(QList<int>, removed);
        FakeGrid grid = importedPupils();
        const QStringList lastNames = UsersModule::lastname;
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            grid.rows.erase(grid.rows.begin() + *it);
        RecordedWindow window;
        QVERIFY(usertable::rebuild(grid, window.link()));
        const int left = 10 - int(removed.size());
        QCOMPARE(Module1::numofusers, left);
        QCOMPARE(window.rowLabel, QStringLiteral("Rows: %1").arg(left));
        QVERIFY(UsersModule::tableInStep());
        QStringList expected{"scratch"};
        for (int g = 0; g < 10; ++g)
            if (!removed.contains(g))
                expected << lastNames[g + 1];
        QCOMPARE(UsersModule::lastname, expected);
        QCOMPARE(Module1::ImportMatrix.ubound(1), left);
    }

    // A rebuild keeps nothing the table held besides the grid: formulated names and duplicate numbers go, a grid
    // without a password type column gives "ClearText", one with only the handle column gives empty rows.
    void onlyTheGridCounts()
    {
        importedPupils();
        UsersModule::username[1] = QStringLiteral("formulated");
        UsersModule::anrn[1] = 2;
        FakeGrid grid;
        grid.headings = QStringList{QString()};
        grid.rows = {QStringList{QString()}, QStringList{QString()}};
        RecordedWindow window;
        QVERIFY(usertable::rebuild(grid, window.link()));
        QCOMPARE(arraysDump(), (QStringList{"numofusers 2", "s2[0]=scratch", "s11[1]=ClearText", "s11[2]=ClearText",
                                            "groups[0]=", "groups[1]=", "groups[2]="}));
    }

    // The one-row update gives the table the whole rebuild gives, for random edits of random rows of a table
    // already rebuilt from the grid.
    void oneRowEqualsWholeRebuild()
    {
        QRandomGenerator random(20261215);
        const QStringList values{"",    " ",     "a",         " b ", "c,d",           ",",   "-5",
                                 "007", "crypt", "ENCRYPTED", "x y", "afp<colon>//s", "12-3"};
        for (int round = 0; round < 200; ++round) {
            FakeGrid grid = importedPupils();
            grid.headings[1 + random.bounded(int(grid.headings.size()) - 1)] = QStringLiteral("Short Name");
            RecordedWindow window;
            QVERIFY(usertable::rebuild(grid, window.link()));
            const int row = random.bounded(int(grid.rows.size()));
            const int edits = 1 + random.bounded(3);
            for (int e = 0; e < edits; ++e)
                grid.rows[size_t(row)][1 + random.bounded(int(grid.headings.size()) - 1)] =
                    values[random.bounded(int(values.size()))];
            UsersModule::username[1 + random.bounded(10)] = QStringLiteral("formulated");
            UsersModule::ansn[1 + random.bounded(10)] = 3;

            QVERIFY(usertable::rebuildRow(grid, row, window.link()));
            // The arrays no heading fills still share their empty elements.
            QCOMPARE(UsersModule::rtag5.constData(), UsersModule::LDAPfaxnumber.constData());
            const QStringList oneRow = tableDump();
            QVERIFY(usertable::rebuild(grid, window.link()));
            QCOMPARE(oneRow, tableDump());
        }
    }

    // The one-row update refuses what it cannot match: a row outside the grid, a grid of another size than the
    // table, a grid model of another shape.
    void oneRowRefuses()
    {
        FakeGrid grid = importedPupils();
        RecordedWindow window;
        QVERIFY(usertable::rebuild(grid, window.link()));
        const QStringList before = tableDump();
        QVERIFY(!usertable::rebuildRow(grid, -1, window.link()));
        QVERIFY(!usertable::rebuildRow(grid, 10, window.link()));
        FakeGrid fewer = grid;
        fewer.rows.pop_back();
        QVERIFY(!usertable::rebuildRow(fewer, 0, window.link()));
        FakeGrid wider = grid;
        wider.headings << "Comment";
        for (QStringList& r : wider.rows)
            r << "x";
        QVERIFY(!usertable::rebuildRow(wider, 0, window.link()));
        QCOMPARE(tableDump(), before);
    }
};

QTEST_GUILESS_MAIN(TestTableRebuild)
#include "tst_tablerebuild.moc"
