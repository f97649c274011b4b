/*
 * Builds the fixed frame of a set-up window, places it over the main window and makes its buttons
 * and label colours. setUpFrame has to come first, because it installs the layout that addControl
 * looks up for each control.
 */
#include "export/pupils/ui/SetupWindowParts.h"

#include "app/link/MainWindowLink.h"

#include <QPalette>

namespace exportpupils::ui {

void setUpFrame(kit::Window& window, const QString& title, int width, int height)
{
    window.setWindowTitle(title);
    window.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window.setContentSize(width, height);
    window.setMinimumContentSize(width, height);
    window.setMaximumContentSize(width, height);
    // Takes the same size as the content limits above, so the control positions apply unscaled.
    new kit::AnchorLayout(window.content(), QSize(width, height));
}

QPoint placement(const QRect& mainWindow, int ownWidth)
{
    // A main window at left 100, 1001 wide, with an own width of 350 gives 100 + 500.5 - 175 =
    // 425.5, so 425.
    const double left = mainWindow.left() + mainWindow.width() / 2.0 - ownWidth / 2.0;
    return QPoint(int(left), mainWindow.top());
}

void placeOverMainWindow(kit::Window& window)
{
    MainWindowLink* main = mainwindow::existing();
    if (!main)
        return;
    const QWidget& mainWindow = main->mainWindow();
    const QPoint at = placement(mainWindow.geometry(), window.width());
    // geometry() is the inside of the frame, move() places the frame. A window that is not shown yet has no frame:
    // it will get one like the main window's.
    const QWidget& framed = window.isVisible() ? static_cast<const QWidget&>(window) : mainWindow;
    // With a title bar of 28 and an inside top of 128, the frame is moved to 100, which brings the
    // inside back to 128.
    window.move(at - (framed.geometry().topLeft() - framed.pos()));
}

kit::PushButton* addButton(kit::Window& window, const char* name, const QString& caption, QRect at, ButtonRole role)
{
    auto* button = addControl<kit::PushButton>(window, name, at.left(), at.top(), at.width(), at.height());
    button->setText(caption);
    if (role == ButtonRole::Default)
        button->setDefaultButton(true);
    if (role == ButtonRole::Cancel)
        button->setCancelButton(true);
    return button;
}

void setTextColor(QWidget* label, const QColor& color)
{
    // Changes a copy of the label's own palette, so its other colours stay.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor textColor(const QWidget* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace exportpupils::ui
