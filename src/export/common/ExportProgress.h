#pragma once

#include <QString>

#include <functional>

// What the users export and its preview need of the progress sheet.
namespace exportcommon {

// Puts up the progress sheet over the main window (a new sheet clears Module1::cncld). The main window installs
// the sheet when its controls are made (setProgressSheet); without one nothing is shown. A test may replace it
// (setProgressSheetShower); an empty function restores the sheet.
void showProgressSheet();
void setProgressSheet(std::function<void()> sheet);
void setProgressSheetShower(std::function<void()> shower);

// Posts a step's text: the sheet's message, a redraw request, and one turn of the event loop so that the sheet's
// timer can show it.
void postMessage(const QString& text);

} // namespace exportcommon
