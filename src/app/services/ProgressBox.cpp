#include "app/services/ProgressBox.h"

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Placement.h"
#include "kit/ui/SheetBlock.h"
#include "duplicates/InternalChecks.h"

ProgressBox::ProgressBox()
{
    setObjectName(QStringLiteral("ProgressBox"));
    // A new sheet starts with fresh fields: a close request or a value left
    // from a run that had no sheet open does not reach it.
    Module1::progress = Module1::ProgressFields();
}

ProgressBox::~ProgressBox() = default;

ProgressBox& ProgressBox::instance()
{
    return kit::ImplicitInstance<ProgressBox>::get();
}

ProgressBox* ProgressBox::existing()
{
    return kit::ImplicitInstance<ProgressBox>::existing();
}

void ProgressBox::Layout()
{
    setWindowTitle(QString());
    setContentSize(351, 116);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void ProgressBox::CreateControls()
{
    auto* bar = new kit::ProgressBar(content());
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setGeometry(13, 49, 322, 20);
    bar->setMaximum(100);
    bar->setValue(0);

    auto* label = new kit::Label(content());
    label->setObjectName(QStringLiteral("folderfield"));
    label->setGeometry(13, 21, 322, 16);

    auto* stop = new kit::PushButton(QStringLiteral("Stop"), content());
    stop->setObjectName(QStringLiteral("PushButton1"));
    stop->setGeometry(255, 81, 80, 20);
    // Escape presses Stop; it never closes the sheet.
    stop->setCancelButton(true);
    connect(stop, &QPushButton::clicked, this, &ProgressBox::PushButton1_Action);

    auto* timer = new kit::Timer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setPeriod(250);
    timer->setMode(2);
    connect(timer, &kit::Timer::action, this, &ProgressBox::Timer1_Action);
}

void ProgressBox::Event_Open()
{
    Module1::cncld = false;
}

bool ProgressBox::Event_CancelClose(bool)
{
    // Only a close request of the running work closes the sheet; the window's own close button asks the work to
    // stop, as Stop does, and the sheet closes once the work answers.
    if (!m_closeRequested && PushButton1() && PushButton1()->isEnabled())
        PushButton1_Action();
    return !m_closeRequested;
}

void ProgressBox::closeForQuit()
{
    m_closeRequested = true;
    close();
}

void ProgressBox::Event_Close()
{
    Module1::cncld = false;
    if (Timer1())
        Timer1()->setMode(0);
    kit::ImplicitInstance<ProgressBox>::forget();
}

void ProgressBox::ShowWithin(QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, Qt::Sheet | Qt::Dialog);
    if (parent) {
        // The sheet keeps the main window from taking input, but not its menu bar: Quit stays in reach of the
        // mouse, and the sheet hangs below the bar so that it never covers it.
        kit::SheetBlock::hang(this, parent);
        kit::placement::placeSheet(*this, *parent->window());
    }
    show();
    raise();
}

void ProgressBox::PushButton1_Action()
{
    PushButton1()->setEnabled(false);
    Module1::cncld = true;
}

void ProgressBox::Timer1_Action()
{
    try {
        Module1::ProgressFields& f = Module1::progress;
        if (f.doAReport) {
            bool ticked = Module1::DupNumberBox.value;
            if (MainWindowLink* w = mainwindow::existing())
                ticked = w->controls().DupNumberBox()->value();
            if (ticked)
                Module1::DoAppendReport();
            f.doAReport = false;
        }
        if (f.clse) {
            m_closeRequested = true;
            close();
            return;
        }
        // A value of -1 marks a step without measurable progress (a tool run): the bar then only shows that the
        // work goes on, whatever maximum an earlier step left.
        kit::ProgressBar* bar = ProgressBar1();
        const int max = f.val < 0 ? 0 : f.max;
        if (bar->maximum() != max)
            bar->setMaximum(max);
        bar->setValue(f.val);
        kit::Label* label = folderfield();
        if (label->text().compare(f.message, Qt::CaseInsensitive) != 0)
            label->setText(f.message);
        if (f.Rfresh) {
            repaint();
            f.Rfresh = false;
        }
    } catch (...) {
        // A failing tick ends silently; the next one starts again.
    }
}
