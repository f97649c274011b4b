/*
 * Holds two replaceable callbacks for putting up the progress sheet, and hands step texts over
 * through the shared Module1::progress.
 */
#include "export/common/ExportProgress.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"

namespace exportcommon {

namespace {

std::function<void()>& shower()
{
    static std::function<void()> f;
    return f;
}

std::function<void()>& sheet()
{
    static std::function<void()> f;
    return f;
}

} // namespace

void setProgressSheetShower(std::function<void()> f)
{
    shower() = std::move(f);
}

void setProgressSheet(std::function<void()> f)
{
    sheet() = std::move(f);
}

void showProgressSheet()
{
    if (shower()) {
        shower()();
        return;
    }
    if (sheet())
        sheet()();
}

void postMessage(const QString& text)
{
    // Text and redraw flag are set before the events are pumped, so a timer firing in that turn
    // finds both.
    Module1::progress.message = text;
    Module1::progress.Rfresh = true;
    Module1::PumpEvents();
}

} // namespace exportcommon
