#include "kit/ui/GridBox.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// The grid list's cells kept column by column: columns taken over from their owner's lists, and every operation on
// rows giving the cells a plain list of rows would.
class TestGridModel : public QObject
{
    Q_OBJECT

    // Every cell of the model, row by row.
    static std::vector<QStringList> cells(const kit::GridModel& model)
    {
        std::vector<QStringList> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out.push_back(model.row(r));
        return out;
    }

private slots:
    void takenOverColumnsAreSharedAndKeptApart()
    {
        // The owner's lists as the user table keeps them: element 0 unused, rows from element 1.
        QStringList first{QString(), "Anna", "Ben", "Clara"};
        const QStringList last{QString(), "Berg", "Dahl", "Ek", "beyond the last row"};
        kit::GridModel model;
        model.setColumnCount(4);
        model.addRows(3, {{}, {first, 1}, {last, 1}, {QStringList{QString(), "only row 0"}, 1}});
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(cells(model) == (std::vector<QStringList>{{QString(), "Anna", "Berg", "only row 0"},
                                                          {QString(), "Ben", "Dahl", QString()},
                                                          {QString(), "Clara", "Ek", QString()}}));
        // Shared, not copied: the column is the owner's list.
        QVERIFY(model.row(0).at(1).constData() == first.at(1).constData());

        // An edit in the grid leaves the owner's list alone, and the owner's later change leaves the grid alone.
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Bert"), Qt::EditRole));
        QCOMPARE(first.at(2), QStringLiteral("Ben"));
        first[3] = QStringLiteral("Carl");
        QCOMPARE(model.cell(2, 1), QStringLiteral("Clara"));
        QCOMPARE(model.cell(1, 1), QStringLiteral("Bert"));

        // A row appended to a column whose list runs past the last row does not bring the hidden element back.
        model.addRow({QString(), "Dora", QString(), "x"});
        QCOMPARE(model.row(3), (QStringList{QString(), "Dora", QString(), "x"}));
        QCOMPARE(model.cell(2, 3), QString());
        QCOMPARE(last.size(), 5);
    }

    // A script of row operations run on the model (its columns taken over from lists of every shape) and on plain
    // rows: the cells must agree after every step.
    void rowOperationsAgreeWithPlainRows_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::newRow("add to taken-over columns") << QStringList{"add p,q,r", "add ,,", "addmany s,,t;,u,"};
        QTest::newRow("remove first, last, past the end, the only one") << QStringList{"remove 0", "remove 1", "remove 1", "remove 0", "add z,,"};
        QTest::newRow("remove several") << QStringList{"drop 0,2", "add n,,m", "drop 1"};
        QTest::newRow("remove none") << QStringList{"drop", "add a,b,c"};
        QTest::newRow("sort by a column with empty cells") << QStringList{"sort 2", "sort 1 desc", "set 0 2 zz", "sort 2"};
        QTest::newRow("sort then remove then add") << QStringList{"sort 1", "remove 0", "add A,,", "sort 1 desc"};
        QTest::newRow("set cells, empty ones too") << QStringList{"set 2 2 new", "set 0 1 ", "set 1 0 h", "set 9 1 no"};
        QTest::newRow("fewer columns then more") << QStringList{"columns 2", "add a,b,c", "columns 4", "set 0 3 d"};
        QTest::newRow("append columns to rows") << QStringList{"addcols", "remove 3", "sort 1"};
        QTest::newRow("all rows removed, then rows again") << QStringList{"clear", "add a,b,c", "addcols"};
    }
    void rowOperationsAgreeWithPlainRows()
    {
        QFETCH(QStringList, script);
        // Column 0 never written, column 1 a list with one element before the rows, column 2 a list ending before
        // the last row.
        const QStringList names{"unused", "Mia", "ben", "Ida"};
        const QStringList groups{"Pupils", QString(), "Staff"};
        kit::GridModel model;
        model.setColumnCount(3);
        model.addRows(3, {{}, {names, 1}, {groups, 0}});
        std::vector<QStringList> plain{{QString(), "Mia", "Pupils"}, {QString(), "ben", QString()}, {QString(), "Ida", "Staff"}};
        int columns = 3;
        QVERIFY(cells(model) == plain);

        auto fields = [&](const QString& text) {
            QStringList row = text.split(u',');
            for (QString& f : row)
                if (f.isEmpty())
                    f = QString();
            row.resize(columns);
            return row;
        };
        for (const QString& step : script) {
            const QStringList w = step.split(u' ');
            const QString op = w.at(0);
            if (op == "add") {
                model.addRow(fields(w.at(1)));
                plain.push_back(fields(w.at(1)));
            } else if (op == "addmany") {
                std::vector<QStringList> rows;
                for (const QString& r : w.at(1).split(u';'))
                    rows.push_back(fields(r));
                model.addRows(rows);
                plain.insert(plain.end(), rows.begin(), rows.end());
            } else if (op == "addcols") {
                const QStringList more{"x", "Olga", "Paul"};
                model.addRows(2, {{}, {more, 1}, {QStringList{"g1"}, 0}});
                plain.push_back(fields(",Olga,g1"));
                plain.push_back(fields(",Paul,"));
            } else if (op == "remove") {
                const int r = w.at(1).toInt();
                model.removeRow(r);
                if (size_t(r) < plain.size())
                    plain.erase(plain.begin() + r);
            } else if (op == "drop") {
                std::vector<bool> drop(size_t(plain.size()), false);
                std::vector<QStringList> kept;
                const QStringList which = w.size() > 1 ? w.at(1).split(u',') : QStringList();
                for (const QString& k : which)
                    drop[size_t(k.toInt())] = true;
                for (size_t r = 0; r < plain.size(); ++r)
                    if (!drop[r])
                        kept.push_back(plain[r]);
                model.removeRows(drop);
                plain = kept;
            } else if (op == "sort") {
                const int c = w.at(1).toInt();
                const bool desc = w.size() > 2;
                model.sort(c, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
                std::stable_sort(plain.begin(), plain.end(), [&](const QStringList& a, const QStringList& b) {
                    const int r = a.at(c).compare(b.at(c), Qt::CaseInsensitive);
                    return desc ? r > 0 : r < 0;
                });
            } else if (op == "set") {
                const int r = w.at(1).toInt();
                const int c = w.at(2).toInt();
                const QString text = w.size() > 3 && !w.at(3).isEmpty() ? w.at(3) : QString();
                model.setCell(r, c, text);
                if (size_t(r) < plain.size())
                    plain[size_t(r)][c] = text;
            } else if (op == "columns") {
                columns = w.at(1).toInt();
                model.setColumnCount(columns);
                for (QStringList& row : plain)
                    row.resize(columns);
            } else if (op == "clear") {
                model.removeAllRows();
                plain.clear();
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
            QVERIFY2(cells(model) == plain, qPrintable("after " + step));
            for (const QStringList& row : plain)
                QCOMPARE(row.size(), model.columnCount());
        }
    }

    // The views learn of rows the way they did when the rows were kept row by row: one inserted row for addRow,
    // one reset for many (the column widths are applied again on a reset).
    void oneRowIsInsertedManyRowsReset()
    {
        kit::GridModel model;
        model.setColumnCount(2);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.addRow({"a", "b"});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        model.addRows({{"c", "d"}});
        model.addRows(1, {{QStringList{"e"}, 0}});
        QCOMPARE(reset.size(), 2);
        model.addRows(std::vector<QStringList>{});
        model.addRows(0, {});
        QCOMPARE(reset.size(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.cell(2, 0), QStringLiteral("e"));
        QCOMPARE(model.cell(2, 1), QString());
        // Writing an empty cell that is empty already is still a change the views are told of.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setCell(2, 1, QString());
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
