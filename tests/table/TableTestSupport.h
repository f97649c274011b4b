#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "table/HeadingRules.h"
#include "table/TableBuild.h"
#include "TestData.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The non-empty lines of a fixture file of tests/data/table.
inline QStringList fixtureLines(const QString& name)
{
    QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/table/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

// A fresh module state with the scratch row's record that start-up makes.
inline void freshTable()
{
    Module1::init();
    Module1::Users[0] = std::make_shared<UClass>();
    Module1::delim = QStringLiteral(",");
}

// A delimited source in Module1::tline: element 0 empty, then the lines.
inline void delimitedSource(const QStringList& lines, const QString& delim = QStringLiteral(","), bool header = false)
{
    Module1::tline = QStringList{QString()} + lines;
    Module1::delim = delim;
    Module1::ignoreFirstLine = header;
    Module1::IsXML = false;
    Module1::hasusers = false;
}

// The main window as a test sees it: every call the builder makes, in order, and the texts it set.
struct RecordedWindow
{
    QStringList calls;
    QString rowLabel;
    QString status;

    usertable::WindowLink link()
    {
        usertable::WindowLink l;
        l.showRowCount = [this](int rows) {
            rowLabel = QStringLiteral("Rows: %1").arg(rows);
            calls << rowLabel;
        };
        l.showStatus = [this](const QString& path) {
            status = path;
            calls << QStringLiteral("status ") + path;
        };
        l.clearGridRows = [this] { calls << QStringLiteral("clear grid"); };
        l.resetButtons = [this] { calls << QStringLiteral("reset buttons"); };
        l.viewData = [this] { calls << QStringLiteral("view data"); };
        return l;
    }
};

// A grid held as rows of cells, column 0 the handle column.
class FakeGrid : public usertable::GridSource
{
public:
    QStringList headings;          // element 0 the handle column's blank
    std::vector<QStringList> rows; // every row as long as headings

    int columnCount() const override { return int(headings.size()); }
    int rowCount() const override { return int(rows.size()); }
    QString heading(int column) const override { return headings.value(column); }
    QString cell(int row, int column) const override { return rows[size_t(row)].value(column); }
};

// The grid as the main window draws it from the grid model: the handle column, then one column per heading, with
// every "Group(s)" column shown once, at the place of the first, holding the cells of the last.
inline FakeGrid drawnGrid()
{
    FakeGrid grid;
    grid.headings << QString();
    std::vector<int> source{0};
    int groupsAt = -1;
    for (int c = 1; c <= Module1::icols; ++c) {
        const QString heading = Module1::ImportedFields.value(c);
        if (heading.compare(QStringLiteral("Group(s)"), Qt::CaseInsensitive) == 0) {
            if (groupsAt >= 0) {
                source[size_t(groupsAt)] = c;
                continue;
            }
            groupsAt = int(source.size());
        }
        grid.headings << heading;
        source.push_back(c);
    }
    for (int r = 1; r <= Module1::numofusers; ++r) {
        QStringList cells{QString()};
        for (size_t k = 1; k < source.size(); ++k)
            cells << Module1::ImportMatrix.at(r, source[k]);
        grid.rows.push_back(cells);
    }
    return grid;
}

// Everything the table holds, element 0 included, as text lines that QCOMPARE can show side by side.
inline QStringList tableDump(bool withMatrix = true)
{
    QStringList out;
    out << QStringLiteral("numofusers %1").arg(Module1::numofusers);
    const QList<QStringList*> strings = UsersModule::stringArrays();
    for (int a = 0; a < strings.size(); ++a)
        for (int r = 0; r < strings[a]->size(); ++r)
            if (!strings[a]->at(r).isEmpty())
                out << QStringLiteral("s%1[%2]=%3").arg(a).arg(r).arg(strings[a]->at(r));
    const QList<QList<int>*> integers = UsersModule::integerArrays();
    for (int a = 0; a < integers.size(); ++a)
        for (int r = 0; r < integers[a]->size(); ++r)
            if (integers[a]->at(r) != 0)
                out << QStringLiteral("i%1[%2]=%3").arg(a).arg(r).arg(integers[a]->at(r));
    for (int r = 0; r < Module1::Users.size(); ++r)
        out << QStringLiteral("groups[%1]=%2")
                   .arg(r)
                   .arg(Module1::Users[r] ? Module1::Users[r]->Groups.join(QStringLiteral("|"))
                                          : QStringLiteral("null"));
    if (withMatrix) {
        out << QStringLiteral("matrix %1x%2").arg(Module1::ImportMatrix.ubound(1)).arg(Module1::ImportMatrix.ubound(2));
        for (int r = 0; r <= Module1::ImportMatrix.ubound(1); ++r)
            for (int c = 0; c <= Module1::ImportMatrix.ubound(2); ++c)
                if (!Module1::ImportMatrix.at(r, c).isEmpty())
                    out << QStringLiteral("m(%1,%2)=%3").arg(r).arg(c).arg(Module1::ImportMatrix.at(r, c));
    }
    return out;
}
