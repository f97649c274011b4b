#include "app/Window1.h"

#include "import/ui/ImportUsers.h"

// The tool bar's click handler: dispatches by the item's name.
void Window1::Toolbar11_Action(window1types::Toolbar1*, QAction* item)
{
    if (!item)
        return;
    if (item->objectName().compare(QStringLiteral("Import"), Qt::CaseInsensitive) == 0)
        Module1::ImportUsers();
}
