#pragma once

#include <QAction>
#include <QApplication>
#include <QWidget>

// The menu bar's item of that name (its object name, as the menu table names it), found among the program's
// windows, or nullptr while there is no menu bar. The windows of the text export enable the items they serve in
// their menu-update event through it.
inline QAction* menuItem(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* item = top->findChild<QAction*>(name))
            return item;
    }
    return nullptr;
}
