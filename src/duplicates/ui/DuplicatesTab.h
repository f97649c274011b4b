#pragma once

#include "duplicates/DuplicateState.h"

class MainControls;

// The window side of the duplicate checks: their options come from the "Duplicates" tab of the Accounts pane, and
// their reports go to the tab's text area.
namespace dupcheck::ui {

// The options over the tab's controls. Each value is read from its control at the moment the check asks; the
// controls are reached through the pointers the layout bound.
Options tabOptions(const MainControls& controls);

} // namespace dupcheck::ui
