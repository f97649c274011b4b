#pragma once

// Reading the saved settings at start-up (which creates the main window) and
// writing them when the main window closes.
namespace PrefModule {

void ReadPreferences();
void WritePreferences();

} // namespace PrefModule
