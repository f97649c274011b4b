#pragma once

#include "accounts/Module1.h"

class QWidget;
class Window1;

// How the Accounts pane's handlers meet the main window beyond their controls: the hooks through which the logic
// shows the state it keeps, and the little state of the pane that no control holds.
namespace AccountsPane {

// Connects the window to the logic's hooks: "Append number for duplicates" follows Module1::DupNumberBox both
// ways, a refused master password brings the "Passwords" tab forward with empty fields, and the account lists
// draw their column lines. Runs when the pane's controls open; running it again changes nothing.
void connectWindow(Window1& w);

// Shows Module1::DupNumberBox (tick and availability) in the window's check box.
void showDupNumberBox(Window1& w);

// The saved preset whose settings the "Passwords" tab shows: the menu index of the preset the administrator chose
// or just added, -1 while none is. A preset that start-up only selects in the menu is not applied, so editing the
// controls then must not overwrite it.
int appliedPreset();
void setAppliedPreset(int menuIndex);

// Sets the text colour of a field from an RGB value.
void setTextColour(QWidget* field, unsigned rgb);

// Whether a control is enabled in itself, whatever its tab or window.
bool enabledItself(const QWidget* control);

// Raises the fill guard Module1::openingWindow for its lifetime and then puts back what it was.
class FillGuard
{
public:
    FillGuard() : m_was(Module1::openingWindow) { Module1::openingWindow = true; }
    ~FillGuard() { Module1::openingWindow = m_was; }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;

private:
    bool m_was;
};

} // namespace AccountsPane
