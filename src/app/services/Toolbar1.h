#pragma once

#include "kit/ui/Controls.h"

#include <QAction>

// The main window's tool bar: twelve items, index 0 to 11, each a QAction of
// the bar so that an index reaches the same item the tool bar counts.
class Toolbar1 : public kit::Toolbar
{
    Q_OBJECT
public:
    explicit Toolbar1(QWidget* parent = nullptr);

    int count() const;
    QAction* item(int index) const;
    QAction* itemNamed(const QString& name) const;
    void removeItem(int index);

    QAction* Import = nullptr;
    QAction* ToolItem3 = nullptr;
    QAction* KavrelundItem = nullptr;
    QAction* Distributor = nullptr;
    QAction* Migration = nullptr;
    QAction* Permissions = nullptr;
    QAction* Archiver = nullptr;
    QAction* ToolItem1 = nullptr;
    QAction* WGM = nullptr;
    QAction* Server = nullptr;
    QAction* ToolItem2 = nullptr;
    QAction* Help = nullptr;

signals:
    void itemClicked(QAction* item);
};
