/*
 * Builds a fixed row of buttons and spacers and finds its items by index or by object name. The
 * constructor adds the items in display order and keeps each action in a public member. The
 * checkable buttons share one exclusive group, and a triggered action is passed on as itemClicked.
 * Lookups read the bar's current action list, so an index holds only until an item before it is
 * removed.
 */
#include "app/services/Toolbar1.h"

#include "app/services/Pictures.h"

#include <QActionGroup>
#include <QSizePolicy>
#include <QWidget>

namespace {

QAction* addButton(Toolbar1* bar, const QString& name, const QString& caption, bool toggle, QActionGroup* group,
                   const QPixmap& icon)
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(name);
    a->setToolTip(QString());
    if (!icon.isNull())
        a->setIcon(QIcon(icon));
    // Only checkable buttons join the group. Import, WGM, Server and Help are passed the group too
    // but stay outside it, so clicking one leaves the checked button as it was.
    if (toggle) {
        a->setCheckable(true);
        group->addAction(a);
    }
    return a;
}

QAction* addSpace(Toolbar1* bar, const QString& name, bool flexible)
{
    auto* spacer = new QWidget(bar);
    if (flexible)
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        spacer->setFixedWidth(16);
    // addWidget wraps the spacer in an action, which is why spacers count in count() and can be
    // reached through item() like buttons.
    QAction* a = bar->addWidget(spacer);
    a->setObjectName(name);
    a->setText(QStringLiteral("Untitled"));
    return a;
}

} // namespace

Toolbar1::Toolbar1(QWidget* parent) : kit::Toolbar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    auto* panes = new QActionGroup(this);
    panes->setExclusive(true);
    Import = addButton(this, QStringLiteral("Import"), QStringLiteral("Import"), false, panes, apppictures::importicon());
    ToolItem3 = addSpace(this, QStringLiteral("ToolItem3"), false);
    KavrelundItem = addButton(this, QStringLiteral("KavrelundItem"), QStringLiteral("Accounts"), true, panes, apppictures::photoID());
    Distributor = addButton(this, QStringLiteral("Distributor"), QStringLiteral("Distributor"), true, panes, apppictures::chevyv8cap());
    Migration = addButton(this, QStringLiteral("Migration"), QStringLiteral(" Mover "), true, panes, apppictures::folderMigicon());
    Permissions = addButton(this, QStringLiteral("Permissions"), QStringLiteral("Permissions"), true, panes, apppictures::bpconsole());
    Archiver = addButton(this, QStringLiteral("Archiver"), QStringLiteral("Archiver"), true, panes, apppictures::zipicon());
    ToolItem1 = addSpace(this, QStringLiteral("ToolItem1"), true);
    WGM = addButton(this, QStringLiteral("WGM"), QStringLiteral("Workgroup Manager"), false, panes, apppictures::wgmicon());
    Server = addButton(this, QStringLiteral("Server"), QStringLiteral("Server"), false, panes, apppictures::LionServer());
    ToolItem2 = addSpace(this, QStringLiteral("ToolItem2"), false);
    Help = addButton(this, QStringLiteral("Help"), QStringLiteral("Help"), false, panes, apppictures::Helpicon());
    // setChecked emits toggled, not triggered, so this initial choice raises no itemClicked.
    KavrelundItem->setChecked(true);
    connect(this, &QToolBar::actionTriggered, this, &Toolbar1::itemClicked);
}

int Toolbar1::count() const
{
    return int(actions().size());
}

QAction* Toolbar1::item(int index) const
{
    const auto list = actions();
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

QAction* Toolbar1::itemNamed(const QString& name) const
{
    for (QAction* a : actions()) {
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

// Later items move down by one index. removeAction takes the action off the bar without deleting
// it, so the matching public member stays non-null.
void Toolbar1::removeItem(int index)
{
    if (QAction* a = item(index))
        removeAction(a);
}
