#include "app/Window1.h"

#include "accounts/Module1.h"
#include "app/services/AlertModule.h"
#include "app/services/SystemUtil.h"
#include "tools/archiver/ZipModule.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/ui/MoverPane.h"
#include "kit/ui/AnchorLayout.h"

#include <QEvent>
#include <QResizeEvent>

#include <cmath>

// The main window's interface timer and its resizing and activation events.

namespace {

// Moves a control's left edge to x in content coordinates, as the layout
// counts positions, whatever container holds it.
void setContentLeft(QWidget* content, QWidget* control, int x)
{
    int originX = 0;
    if (auto* anchors = kit::AnchorLayout::of(content))
        originX = anchors->originOf(control->parentWidget()).x();
    control->move(x - originX, control->y());
}

} // namespace

void Window1::nudgeWidth(QWidget* w)
{
    w->resize(w->width() + 1, w->height());
    w->resize(w->width() - 1, w->height());
}

void Window1::ATimer_Action(mainwindow::controls::Timer*)
{
    // While an alert's dialog is open the tick waits for it: a newer alert is
    // shown after the open one has been dismissed, never beside it.
    if (!AlertModule::displaying() && Module1::alert.pending)
        AlertModule::Display();
    // Then the Mover's hand-over: its requests to the pane, its report lines
    // and its progress. A run goes on behind an open alert, and the pane
    // follows it there too.
    MoverModule::applyHandOver(m_mover->handOver());
}

void Window1::resizeEvent(QResizeEvent* event)
{
    kit::Window::resizeEvent(event);
    // The anchors follow the new size first; then the centred labels.
    if (auto* anchors = kit::AnchorLayout::of(content()))
        anchors->sync();
    Event_Resizing();
}

void Window1::changeEvent(QEvent* event)
{
    kit::Window::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    kit::guarded("Window1 activation", [this] {
        if (isActiveWindow())
            Event_Activate();
        else
            Event_Deactivate();
    });
}

void Window1::Event_Resizing()
{
    // The window is resized while it is built, before its controls are bound.
    if (!m_snlabel || !m_zipProgressLabel)
        return;
    const int w = contentSize().width();
    // The half pixel of an odd width goes to the right: 855 puts the labels at 303.
    const int left = int(std::lround(w / 2.0 - 125));
    setContentLeft(content(), snlabel(), left);
    setContentLeft(content(), ShortNameCenter(), left);
    kit::Label* progressLine = zipProgressLabel();
    progressLine->setText(Module1::TruncatePath(ZipModule::curFilePath, progressLine->width() / 6 - 2));
    update();
}

void Window1::Event_Deactivate()
{
    setBackgroundColor(QColor(0xE7, 0xE7, 0xE7));
    update();
    nudgeWidth(SourceWell());
}

void Window1::Event_Activate()
{
    PagePanel1()->update();
    nudgeWidth(SourceWell());
    kit::PopupMenu* menu = zipSetLabelMenu();
    const int selected = menu->listIndex();
    // The label names this system reports are the English ones Event_Open set.
    const QSignalBlocker quiet(menu);
    menu->clear();
    menu->addRow(QStringLiteral("Don't Change"));
    menu->addRow(QStringLiteral("None"));
    for (const QString& name : Module1::LabelNames)
        menu->addRow(name);
    menu->setListIndex(selected);
}
