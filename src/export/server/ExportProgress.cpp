/*
 * Shows the progress sheet, or calls a stored replacement instead, and hands step texts to
 * Module1::PostProgressMessage.
 */
#include "export/server/ExportProgress.h"

#include "accounts/ExportPreparation.h"
#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "app/ProgressBox.h"
#include "app/Window1.h"

namespace exportserver {

namespace {

std::function<void()>& shower()
{
    // Built on first use, so a setter running during static initialisation already finds it.
    static std::function<void()> f;
    return f;
}

} // namespace

void setProgressSheetShower(std::function<void()> f)
{
    shower() = std::move(f);
}

void showProgressSheet()
{
    if (shower()) {
        shower()();
        return;
    }
    ProgressBox::instance().ShowWithin(&Window1::instance());
}

void postMessage(const QString& text)
{
    Module1::PostProgressMessage(text);
}

} // namespace exportserver
