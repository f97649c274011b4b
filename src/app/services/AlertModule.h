#pragma once

// Shows the alert waiting in Module1::alert. Only the main window's interface
// timer calls it, on the main thread.
namespace AlertModule {

// Clears the waiting flag, then shows the alert as a modal message with one
// "OK" button (beeping first when it asks to) and returns once it is dismissed.
void Display();
// True while an alert's dialog is open.
bool displaying();
// How many times an alert has beeped since start (for tests).
int beepCount();

} // namespace AlertModule
