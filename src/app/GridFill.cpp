#include "app/GridFill.h"

#include "accounts/Module1.h"
#include "app/Window1.h"

namespace {

bool isGroups(const QString& heading)
{
    return heading.compare(QLatin1String("Group(s)"), Qt::CaseInsensitive) == 0;
}

// "15" and then "150" fifty times: the list the cell painting reads back.
QString columnWidthList()
{
    QStringList widths{QStringLiteral("15")};
    for (int i = 0; i < 50; ++i)
        widths << QStringLiteral("150");
    return widths.join(QLatin1Char(','));
}

} // namespace

namespace app {

ColumnMap mapColumns(const QStringList& importedFields, int icols)
{
    ColumnMap map;
    int groupsSource = 0;
    int groupsColumn = -1;
    for (int k = 1; k <= icols; ++k) {
        const QString heading = importedFields.value(k);
        if (isGroups(heading)) {
            groupsSource = k;
            if (groupsColumn >= 0)
                continue;
            groupsColumn = int(map.source.size());
        }
        map.headings << heading;
        map.source.push_back(k);
    }
    if (groupsColumn >= 0)
        map.source[size_t(groupsColumn)] = groupsSource;
    return map;
}

} // namespace app

void Window1::ViewData()
{
    const app::ColumnMap map = app::mapColumns(Module1::ImportedFields, Module1::icols);
    kit::GridBox* grid = Grid1();
    grid->setColumnCount(int(map.source.size()) + 1);
    grid->setHeading(0, QStringLiteral(" "));
    grid->setColumnEditable(0, false);
    for (int i = 0; i < int(map.headings.size()); ++i) {
        grid->setHeading(i + 1, map.headings.at(i));
        grid->setColumnEditable(i + 1, true);
    }
    grid->setColumnWidths(columnWidthList());
    // The grid shows the model's columns themselves, shared: no row is copied, and a cell that either side writes
    // later gets a list of its own on that side.
    std::vector<kit::GridModel::ColumnCells> columns;
    columns.reserve(map.source.size() + 1);
    columns.emplace_back();
    for (int k : map.source)
        columns.push_back({Module1::ImportMatrix.column(k), 1});
    grid->addRows(qMax(0, Module1::numofusers), std::move(columns));
}

void Window1::ResetButtons()
{
    CreateButton()->setEnabled(false);
    previewbutton()->setEnabled(false);
    ExportToServerButton()->setEnabled(false);
}
