#pragma once

#include <QString>

#include <functional>

// What the users export and its preview need of the progress sheet.
namespace exportserver {

// Puts up the progress sheet over the main window (a new sheet clears Module1::cncld). A test may replace it; an
// empty function restores the sheet.
void showProgressSheet();
void setProgressSheetShower(std::function<void()> shower);

// Posts a step's text: the sheet's message, a redraw request, and one turn of the event loop so that the sheet's
// timer can show it.
void postMessage(const QString& text);

} // namespace exportserver
