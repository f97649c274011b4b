/*
 * Runs a fixed-size modal dialog whose single check box mirrors a flag of the updater that
 * PrefModule::updater() returns. Event_Open places the dialog over the main window and fills the
 * box; OK writes the box back and closes, while Cancel just closes. Both ends ask for the updater
 * afresh and allow for none. Event_Close gives up the shared instance, so a tick that was
 * cancelled does not show at the next opening.
 */
#include "prefs/ui/PrefWindow.h"

#include "app/link/MainWindowLink.h"
#include "kit/ui/Dialogs.h"
#include "prefs/ui/PrefModule.h"
#include "prefs/ui/WidgetStates.h"

#include <QShortcut>

PrefWindow::PrefWindow()
{
    setObjectName(QStringLiteral("PrefWindow"));
}

PrefWindow& PrefWindow::instance()
{
    return kit::ImplicitInstance<PrefWindow>::get();
}

PrefWindow* PrefWindow::existing()
{
    return kit::ImplicitInstance<PrefWindow>::existing();
}

int PrefWindow::ShowModal()
{
    return kit::dialogs::showModal(this);
}

void PrefWindow::Layout()
{
    setWindowTitle(QStringLiteral("Preferences"));
    setContentSize(361, 90);
    // Minimum and maximum equal the content size, which keeps the user from resizing a window
    // whose controls sit at fixed coordinates.
    setMinimumContentSize(361, 90);
    setMaximumContentSize(361, 90);
    // CustomizeWindowHint switches off the default title bar hints, so the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void PrefWindow::CreateControls()
{
    _CreateControls0();
}

void PrefWindow::_CreateControls0()
{
    auto* ok = new kit::PushButton(QStringLiteral("OK"), content());
    ok->setObjectName(QStringLiteral("PushButton1"));
    ok->setGeometry(261, 51, 80, 20);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &PrefWindow::PushButton1_Action);

    auto* cancel = new kit::PushButton(QStringLiteral("Cancel"), content());
    cancel->setObjectName(QStringLiteral("PushButton2"));
    cancel->setGeometry(169, 51, 80, 20);
    connect(cancel, &QPushButton::clicked, this, &PrefWindow::PushButton2_Action);

    auto* box = new kit::CheckBox(QStringLiteral("Automatically check for updates"), content());
    box->setObjectName(QStringLiteral("UpdateCheckBox"));
    box->setGeometry(20, 14, 229, 17);

    // Tab order as declared: OK, Cancel, the check box.
    setTabOrder(ok, cancel);
    setTabOrder(cancel, box);

    // Return presses OK, Escape presses Cancel.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt has separate codes for the main Return key and the keypad's Enter, hence one shortcut
        // each. Going through click() runs the same slot as the mouse does.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, ok, &QPushButton::click);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
}

QPoint PrefWindow::placement(const QRect& mainWindow, int ownWidth)
{
    // Halving as doubles keeps the fraction until the end: left 100, width 800 and ownWidth 361
    // give 100 + 400 - 180.5 = 319.5, cut to 319, where integer halves would give 320.
    const double left = mainWindow.left() + mainWindow.width() / 2.0 - ownWidth / 2.0;
    return QPoint(int(left), mainWindow.top());
}

void PrefWindow::Event_Open()
{
    if (MainWindowLink* main = mainwindow::get()) {
        prefs::ui::WindowView mainView(main->mainWindow());
        prefs::ui::WindowView ownView(*this);
        const QPoint at =
            placement(QRect(mainView.left(), mainView.top(), mainView.width(), mainView.height()), ownView.width());
        // Each setter moves one coordinate and keeps the other, so the order of the two does not
        // matter.
        ownView.setTop(at.y());
        ownView.setLeft(at.x());
    }
    kit::CheckBox* box = UpdateCheckBox();
    if (prefs::Updater* updater = PrefModule::updater())
        box->setValue(updater->automaticallyChecksForUpdates());
    else
        box->setEnabled(false);
}

void PrefWindow::Event_Close()
{
    kit::ImplicitInstance<PrefWindow>::forget();
}

void PrefWindow::PushButton1_Action()
{
    if (prefs::Updater* updater = PrefModule::updater())
        updater->setAutomaticallyChecksForUpdates(UpdateCheckBox()->value());
    // Closing comes last because it leads to Event_Close, which gives up this instance; the box
    // has to be read before that.
    close();
}

void PrefWindow::PushButton2_Action()
{
    close();
}
