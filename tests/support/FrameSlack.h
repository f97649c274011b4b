#pragma once

#include <QWidget>

// How far a new window's frame may stand from the place it was given. A desktop that tells a window's frame only
// once the window is on the screen puts the window's inside where its frame was meant to go, so the frame may
// stand by its own borders off: a title bar up, a side border across.
struct FrameSlack
{
    int side = 0;
    int top = 0;
};

// The slack of windows framed as decorated is.
inline FrameSlack frameSlack(const QWidget& decorated)
{
    return {decorated.geometry().left() - decorated.frameGeometry().left(),
            decorated.geometry().top() - decorated.frameGeometry().top()};
}

inline bool within(int actual, int expected, int slack)
{
    return qAbs(actual - expected) <= slack + 1;
}
