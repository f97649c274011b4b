#pragma once

// What the tests of the custom text export's windows share: the program started afresh with its folders in a
// temporary directory, a small table, the real import of the road's fixture file through the import window, and
// ways to click, double-click, type and drop on the set-up window's lists as a person does.

#include "../../../import/ui/ImportTestSupport.h"
#include "../TextTestSupport.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/services/ProgressBox.h"
#include "app/services/SystemUtil.h"
#include "app/Window1.h"
#include "export/text/ui/EditContainer.h"
#include "export/text/ui/SampleImport.h"
#include "export/text/ui/TextSetup.h"
#include "import/ui/ImportSetWindow.h"
#include "import/ui/ImportUsers.h"
#include "TestData.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

namespace textwindow {

using texttest::readFile;
inline QString fixture(const QString& name)
{
    return texttest::dataPath(name);
}

// Closes every window of the text export a case left open, and lets their deletion happen.
inline void closeTextWindows()
{
    if (EditContainer* e = EditContainer::existing())
        e->close();
    if (SampleImport* s = SampleImport::existing())
        s->close();
    if (ImportSetWindow* sheet = ImportSetWindow::existing())
        sheet->close();
    if (TextSetup* w = TextSetup::existing())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A table of n users as an import leaves it (the column list emptied), with first and last names, so that the
// formulation gives every row a user name.
inline void smallTable(int n)
{
    Module1::RedimReset();
    Module1::RedimImport(n);
    Module1::numofusers = n;
    for (int i = 1; i <= n; ++i) {
        UsersModule::firstname[i] = QStringLiteral("Pupil%1").arg(i);
        UsersModule::lastname[i] = QStringLiteral("Name%1").arg(i);
        UsersModule::passwordtype[i] = QStringLiteral("ClearText");
    }
    Module1::sor.clear();
}

// The road's fixture file imported through the import window: first and last names, passwords, groups and
// comments, the first line skipped.
inline bool importRoadFile()
{
    stageSourceSheet(QStringLiteral("TextButton"), false, 0);
    kit::dialogs::stageOpenFile(fixture(QStringLiteral("road.txt")));
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    if (!importWindow)
        return false;
    importWindow->TabRadio()->click();
    importWindow->IgnoreCheckbox()->click();
    for (const char* h : {"First Name", "Last Name", "Password", "Group(s)", "Comment"})
        importWindow->AddItem(QString::fromLatin1(h));
    importWindow->OKButton()->click();
    return QTest::qWaitFor([] { return !ImportDialog::existing(); }, kTestWaitMs) && Module1::numofusers == 4;
}

// The centre of a list's row in its viewport.
inline QPoint rowCentre(const kit::Listbox* list, int row)
{
    return list->visualItemRect(list->item(row, 0)).center();
}

// A click on a row, as the mouse gives it.
inline void clickRow(kit::Listbox* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, row));
}

// A double-click on a row (or, for a row beyond the last, on the list below its rows).
inline void doubleClickRow(kit::Listbox* list, int row)
{
    const QPoint at = row < list->rowCount() ? rowCentre(list, row) : QPoint(20, list->viewport()->height() - 4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Text dragged in from outside the list (another list, another program) and dropped at a point of it.
inline void dropText(kit::Listbox* list, const QString& text, QPoint at)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &drop);
}

} // namespace textwindow
