#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kit {

class Window;

// Where windows open when their own code gives them no place. Computed on plain rectangles, in screen
// coordinates, so that the rule can be checked without a screen.
namespace placement {

// A sheet hangs from the top of its window's content area, below the menu bar and tool bar, centred across
// the window. frame is the window's frame, contentTop the screen row where its content starts; own the size of
// the sheet's frame.
QPoint sheetOver(const QRect& frame, int contentTop, const QSize& own);
// Any other window opens centred on the main window's frame, never with its top above the main window's
// content.
QPoint centredOn(const QRect& frame, int contentTop, const QSize& own);
// The point moved so that a frame of size own at it lies on the screen area, as far as it fits there; the top
// left corner stays on the screen area when the frame is larger.
QPoint keptOn(const QRect& screen, QPoint at, const QSize& own);

// The program's main window: the visible window of ours that carries the menu bar, other than except.
kit::Window* mainWindow(const QWidget* except = nullptr);

// Hangs sheet from the top of over's content area, centred across it, and keeps it on the screen.
void placeSheet(kit::Window& sheet, const QWidget& over);

// Places window before its first showing where its own code has not moved it: a sheet over the window it
// hangs from, any other window centred on the main window. The main window itself is left alone.
void placeUnplaced(kit::Window& window);

} // namespace placement
} // namespace kit
