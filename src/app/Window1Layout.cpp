#include "app/Window1.h"

#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "tools/permissions/ui/PermissionsPane.h"
#include "kit/ui/AnchorLayout.h"

// The main window's own settings and the creation of its controls: the page
// panel of the five panes first, then the panes' controls in their fixed runs,
// then the window's own objects (the shells, the tool bar and the timers).

using namespace layout;

namespace {
constexpr int kWidth = 855;
constexpr int kHeight = 558;
} // namespace

void Window1::Layout()
{
    setWindowTitle(QStringLiteral("Kavrelund 4"));
    // A document window with a minimise button and neither a close nor a
    // zoom button: it closes through Close Window and Quit only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setContentSize(kWidth, kHeight);
    setMinimumContentSize(kWidth, kHeight);
    setMaximumContentSize(32000, 32000);
    setBackgroundColor(QColor(0xE7, 0xE7, 0xE7));
    show();
}

void Window1::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
    _CreateControls4();
    _CreateControls5();
    _CreateControls6();
    _CreateControls7();
    installLinks();
}

// The page panel, then the buttons under the Distributor's and the
// Permissions tool's lists.
void Window1::_CreateControls0()
{
    new AnchorLayout(content(), QSize(kWidth, kHeight));
    Builder b = builder();
    auto* pages = b.add<kit::PagePanel>("PagePanel1", content(), 0, 0, kWidth, kHeight, L | T | R | B);
    for (int i = 0; i < 5; ++i)
        pages->addWidget(new QWidget(pages));
    pages->setCurrentIndex(0);

    distributorListButtons(b);
    permissionsListButtons(b);
}

void Window1::_CreateControls1()
{
    Builder b = builder();
    distributorPane(b);
}

void Window1::_CreateControls2()
{
    Builder b = builder();
    moverPane(b);
}

void Window1::_CreateControls3()
{
    Builder b = builder();
    permissionsPane(b);
}

void Window1::_CreateControls4()
{
    Builder b = builder();
    archiverPane(b);
    distributorNote(b);
    permissionsChmod(b);
}

void Window1::_CreateControls5()
{
    Builder b = builder();
    accountsTabs(b);
}

void Window1::_CreateControls6()
{
    Builder b = builder();
    concatenationTabs(b);
}

void Window1::_CreateControls7()
{
    Builder b = builder();
    accountsStatus(b);
    distributorOwnerBox(b);
    moverExclusions(b);

    // The window's own objects; none lies on a page.
    auto* shell = b.object<kit::Shell>("sh");
    shell->mode = 0;
    shell->timeout = 0;

    auto* bar = new Toolbar1(this);
    bar->setObjectName(QStringLiteral("Toolbar11"));
    bindControl(bar, "Toolbar11", -1);
    addToolBar(Qt::TopToolBarArea, bar);
    // The window is already on screen: a tool bar added to it stays hidden until shown, and would then take its
    // strip from the content area after the content size was set.
    bar->show();
    b.action(bar, &Window1::Toolbar11_Action);
    b.open(bar, &Window1::Toolbar11_Open);

    auto* loginTimer = b.object<kit::Timer>("bpTimer1");
    loginTimer->setPeriod(10000);
    loginTimer->setMode(0);
    b.action(loginTimer, &PermissionsPane::bpTimer1_Action);

    auto* permissionsShell = b.object<kit::Shell>("bpsh");
    permissionsShell->mode = 2;
    permissionsShell->timeout = 0;
    b.dataAvailable(permissionsShell, &PermissionsPane::bpsh_DataAvailable);

    auto* interfaceTimer = b.object<kit::Timer>("ATimer");
    interfaceTimer->setPeriod(250);
    interfaceTimer->setMode(2);
    b.action(interfaceTimer, &Window1::ATimer_Action);

    auto* archiverTimer = b.object<kit::Timer>("zipTimer");
    archiverTimer->setPeriod(250);
    archiverTimer->setMode(0);

    accountsFocus(b);
    distributorFocus(b);
    moverFocus(b);

    // The tool bar takes its strip above the content area; the content keeps
    // its size.
    setContentSize(kWidth, kHeight);
    AnchorLayout::of(content())->sync();
}
