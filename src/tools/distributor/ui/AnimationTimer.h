#pragma once

#include "kit/ui/Controls.h"

class MainWindowLink;

// The busy-row marker's timer: repeating, every 200 milliseconds for the life of the main window, also inside
// modal loops (the password sheet's among them). Each tick marks the rows of the running distribution jobs in the
// Distributor's job list with a bullet and clears the mark of idle ones. The Distributor's and the Archiver's start
// buttons each store one in the window's AnimationTimer1; any of them marks the same rows.
class AnimationTimer : public kit::Timer
{
    Q_OBJECT
public:
    explicit AnimationTimer(MainWindowLink& window);

    // Makes a timer for the window, repeating with a period of 200 ms, and stores it in the window's
    // AnimationTimer1 in place of the one held before.
    static AnimationTimer* install(MainWindowLink& window);

    void Event_Action();

private:
    MainWindowLink& m_window;
};
