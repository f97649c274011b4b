/*
 * Shows the application's About window, with icon, name, version line and web link, through one
 * shared instance. Layout fixes the frame and size, and CreateControls builds the labels and
 * installs the window as event filter on the link and the version line. Mouse events on those two
 * labels pass through eventFilter, which tells them apart by object name and calls the matching
 * handler. Opening places the box over the main window and shows its menu item; closing hides the
 * item and gives up the shared instance.
 */
#include "app/AboutBox.h"

#include "app/Menu.h"
#include "app/services/Pictures.h"
#include "app/services/SystemUtil.h"
#include "app/Window1.h"

#include <QAction>
#include <QEvent>
#include <QPainter>

#include <cmath>

#ifndef KAV_VERSION
// A build may define its own value, which must be a string literal, because shortVersion wraps it
// in QStringLiteral. The build number below must be a plain integer.
#define KAV_VERSION "0.1.0"
#endif
#ifndef KAV_BUILD_NUMBER
#define KAV_BUILD_NUMBER 1
#endif

namespace {

// Makes a label owned by its parent. The object name matters beyond looks, since eventFilter
// recognises labels by it. Vertical centring is added here, so callers give only the horizontal
// alignment.
kit::Label* label(QWidget* parent, const char* name, const QRect& rect, int points, bool bold, Qt::Alignment align)
{
    auto* l = new kit::Label(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rect);
    QFont f = kit::layoutFont(QStringLiteral("System"), points, bold);
    l->setFont(f);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

AboutBox::AboutBox()
{
    setObjectName(QStringLiteral("AboutBox"));
}

AboutBox::~AboutBox() = default;

AboutBox& AboutBox::instance()
{
    return kit::ImplicitInstance<AboutBox>::get();
}

AboutBox* AboutBox::existing()
{
    return kit::ImplicitInstance<AboutBox>::existing();
}

QString AboutBox::webAddress()
{
    return QStringLiteral("https://kavrelund.example.org/");
}

QString AboutBox::shortVersion()
{
    return QStringLiteral(KAV_VERSION);
}

int AboutBox::nonReleaseVersion()
{
    return KAV_BUILD_NUMBER;
}

void AboutBox::showBox()
{
    // Showing alone would not bring forward a box that is already open behind other windows, hence
    // the raise and the activation.
    show();
    raise();
    activateWindow();
}

void AboutBox::Layout()
{
    setWindowTitle(QStringLiteral("About Kavrelund"));
    // CustomizeWindowHint switches off the default title bar buttons, so only the hints listed
    // here apply: a title and a close button, without minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setContentSize(350, 265);
    // Minimum and maximum equal the content size, so the window cannot be resized and the fixed
    // label positions stay right.
    setMinimumContentSize(350, 265);
    setMaximumContentSize(350, 265);
}

void AboutBox::CreateControls()
{
    auto* canvas = new kit::Canvas(content());
    canvas->setObjectName(QStringLiteral("Canvas2"));
    canvas->setGeometry(143, 14, 64, 64);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->paintHandler = [](kit::Graphics& g, const QList<QRect>&) {
        // The picture is fetched at each paint and scaled to the canvas; if there is none, the
        // area stays blank.
        const QPixmap icon = apppictures::Kavrelun64icon();
        if (!icon.isNull())
            g.painter.drawPixmap(QRect(0, 0, g.width, g.height), icon);
    };

    label(content(), "StaticText5", {25, 90, 300, 20}, 14, true, Qt::AlignHCenter)->setText(QStringLiteral("Kavrelund"));
    // Created without text, since the version is filled in once the controls are bound.
    label(content(), "StaticText2", {25, 113, 300, 16}, 11, false, Qt::AlignHCenter);
    label(content(), "StaticText3", {28, 227, 201, 18}, 11, false, Qt::AlignLeft)
        ->setText(QStringLiteral("© The Kavrelund developers"));
    kit::Label* link = label(content(), "StaticText1", {231, 227, 91, 17}, 11, false, Qt::AlignRight);
    link->setText(QStringLiteral("kavrelund.org"));
    // Font and palette are changed as copies and set again, because the label does not hand out
    // its own for editing.
    QFont f = link->font();
    f.setUnderline(true);
    link->setFont(f);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    link->setPalette(pal);

    // Comes after the labels are created and named, and before the accessors StaticText1() and
    // StaticText2() are used.
    bindControls();
    // The version line starts as the version whenever the box opens.
    StaticText2()->setText(QStringLiteral("Version ") + shortVersion());
    StaticText1()->installEventFilter(this);
    StaticText2()->installEventFilter(this);
}

void AboutBox::Event_Open()
{
    // Placed and moved by the same geometry, the windows' inner areas (as the Preferences window is), so that the
    // box's own top meets the main window's top whatever frame the desktop draws around either.
    if (Window1* main = Window1::existing()) {
        const QRect m = main->geometry();
        QRect own = geometry();
        // Centres the box horizontally on the main window and aligns the tops. With the main
        // window at x 100 and 801 wide, and a box 350 wide, 100 + 400.5 - 175 gives 325.5, which
        // lround turns into 326.
        own.moveTopLeft(QPoint(int(std::lround(m.x() + m.width() / 2.0 - own.width() / 2.0)), m.y()));
        setGeometry(own);
    }
    if (QAction* item = app::WindowAboutKavrelund())
        item->setVisible(true);
}

void AboutBox::Event_Close()
{
    if (QAction* item = app::WindowAboutKavrelund())
        item->setVisible(false);
    // Stands last because the shared instance is given up here; nothing after it may rely on this
    // object.
    kit::ImplicitInstance<AboutBox>::forget();
}

void AboutBox::Event_EnableMenuItems()
{
    if (QAction* close = app::FileCloseWindow())
        close->setEnabled(true);
}

void AboutBox::StaticText1_MouseDown()
{
    Module1::openUrl(QUrl(webAddress()));
}

// The cursor is set on the window, and the label shows it because a widget without a cursor of its
// own takes its parent's. StaticText1_MouseExit therefore has to undo it, or the hand would stay
// over the whole box.
void AboutBox::StaticText1_MouseEnter()
{
    setCursor(Qt::PointingHandCursor);
}

void AboutBox::StaticText1_MouseExit()
{
    unsetCursor();
}

// The text shown is the only record of which line is up: "Version 0.1.0" becomes "Build 1" with
// the fallback values, and the next click turns it back. The version string must therefore not
// contain "build" in any case.
void AboutBox::StaticText2_MouseDown()
{
    kit::Label* line = StaticText2();
    if (line->text().contains(QLatin1String("Build"), Qt::CaseInsensitive))
        line->setText(QStringLiteral("Version ") + shortVersion());
    else
        line->setText(QStringLiteral("Build ") + QString::number(nonReleaseVersion()));
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool link = watched->objectName() == QLatin1String("StaticText1");
    const bool version = watched->objectName() == QLatin1String("StaticText2");
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The mouse button is not examined, so a press of any button counts as a click.
        if (link)
            StaticText1_MouseDown();
        else if (version)
            StaticText2_MouseDown();
        break;
    case QEvent::Enter:
        if (link)
            StaticText1_MouseEnter();
        break;
    case QEvent::Leave:
        if (link)
            StaticText1_MouseExit();
        break;
    default:
        break;
    }
    // Handled events are not swallowed: each goes on to the base class, whose answer decides
    // whether the label still receives it.
    return kit::Window::eventFilter(watched, event);
}
