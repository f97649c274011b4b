#pragma once

#include "../../app/AppTestSupport.h"

#include "accounts/ui/AccountsPane.h"

#include <QTest>

#include <vector>

// What the window tests of the Accounts pane share: the started program's main window, the alert slot as the
// interface timer would take it, and a small account grid.
namespace panetest {

inline Window1& w()
{
    return Window1::instance();
}

// Answers the queued alert as the interface timer would, and gives back its text.
inline QString takeAlert()
{
    const QString message = Module1::alert.pending ? Module1::alert.message : QString();
    Module1::alert = {};
    return message;
}

inline QColor textColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::Text);
}

// The grid with a handle column, "First Name" and "User ID", and rows n0, n1, ... with IDs from 1000.
inline kit::GridBox* fillGrid(int rows)
{
    kit::GridBox* grid = w().Grid1();
    grid->removeAllRows();
    grid->setColumnCount(3);
    grid->setHeadings({" ", "First Name", "User ID"});
    std::vector<QStringList> cells;
    for (int r = 0; r < rows; ++r)
        cells.push_back({QString(), QStringLiteral("n%1").arg(r), QString::number(1000 + r)});
    grid->addRows(std::move(cells));
    return grid;
}

inline QStringList column(kit::GridBox* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cell(r, c);
    return out;
}

} // namespace panetest
