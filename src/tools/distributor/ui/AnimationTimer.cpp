/*
 * Drives the busy marks from a repeating timer. Installing one replaces the timer the window held
 * before, and each tick looks the pane up again from the window, so a tick with no pane registered
 * does nothing.
 */
#include "tools/distributor/ui/AnimationTimer.h"

#include "app/link/MainWindowLink.h"
#include "kit/ui/Window.h"
#include "tools/distributor/ui/DistributorPane.h"

AnimationTimer::AnimationTimer(MainWindowLink& window) : kit::Timer(&window.mainWindow()), m_window(window)
{
    connect(this, &kit::Timer::action, this, &AnimationTimer::Event_Action);
}

AnimationTimer* AnimationTimer::install(MainWindowLink& window)
{
    auto* timer = new AnimationTimer(window);
    timer->setMode(2);
    timer->setPeriod(200);
    // The property holds one timer: the one it held before stops with it.
    delete window.AnimationTimer1;
    window.AnimationTimer1 = timer;
    return timer;
}

void AnimationTimer::Event_Action()
{
    if (DistributorPane* pane = DistributorPane::of(m_window))
        pane->markBusyRows();
}
