#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace kit {

class Window;

// Keeps a window from taking input while a sheet of running work hangs over it, but leaves the window's menu
// bar to the mouse: the menu bar lives in that window on this system, and Quit must stay reachable there as it
// is from the program's one menu bar elsewhere. Clicks, keys, the wheel and drops meant for the window's content
// or tool bar are dropped; its close box asks the program to quit, which asks the work to stop first. The block
// ends when the sheet closes.
class SheetBlock : public QObject
{
    Q_OBJECT
public:
    // Blocks window for as long as sheet is open; a second call for the same pair changes nothing.
    static void hang(kit::Window* sheet, QWidget* window);
    // The open sheet that blocks window, or nullptr.
    static kit::Window* sheetOver(const QWidget* window);
    // Called whenever a block ends, so that what the block had turned off (the menus) is judged again.
    static void setOnEnded(std::function<void()> onEnded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetBlock(kit::Window* sheet, QWidget* window);
    bool overMenuBar(const QEvent* event) const;

    QPointer<kit::Window> m_sheet;
    QPointer<QWidget> m_window;
};

} // namespace kit
