/*
 * Builds and places a floating read-only text window that serves an import window. instance()
 * leaves the owner in pendingOwner(), the constructor takes it from there and attaches itself, and
 * the window is shown when it is new. Closing sets m_closed, which makes existing() report null
 * and the next instance() build another window. The owner learns of opening and closing through
 * its InspectorOpen flag, and closing also resets its inspector button.
 */
#include "import/ui/HeaderWindow.h"

#include "kit/ui/AnchorLayout.h"
#include "import/ui/ImportDialog.h"

namespace {

constexpr int kHeaderWindowWidth = 235;
constexpr int kHeaderWindowHeight = 475;

// The import window a new inspector belongs to, handed to its constructor, so that its open event already knows it.
QPointer<ImportDialog>& pendingOwner()
{
    static QPointer<ImportDialog> owner;
    return owner;
}

} // namespace

HeaderWindow::HeaderWindow() : m_owner(pendingOwner())
{
    if (m_owner)
        setParent(m_owner, Qt::Tool);
    setObjectName(QStringLiteral("HeaderWindow"));
}

HeaderWindow& HeaderWindow::instance(ImportDialog* owner)
{
    // A closed window may still be registered, so it is dropped here; otherwise get() could hand
    // back a window already closed.
    if (HeaderWindow* old = kit::ImplicitInstance<HeaderWindow>::existing(); old && old->m_closed)
        kit::ImplicitInstance<HeaderWindow>::forget();
    // Read before get(), after which a window exists in either case; an inspector already open is
    // returned without a second show().
    const bool fresh = existing() == nullptr;
    // A floating window of the import window: it stays above it and goes with it.
    pendingOwner() = owner;
    HeaderWindow& w = kit::ImplicitInstance<HeaderWindow>::get();
    pendingOwner() = nullptr;
    if (fresh)
        w.show();
    return w;
}

HeaderWindow* HeaderWindow::existing()
{
    HeaderWindow* w = kit::ImplicitInstance<HeaderWindow>::existing();
    return w && !w->m_closed ? w : nullptr;
}

// left + width is the first column past the import window, one more than QRect::right(). An import
// window at (100, 50) sized 600 x 500 puts an inspector 235 wide at (705, 50), 465 high.
QRect HeaderWindow::dockedGeometry(const QRect& importWindow, int inspectorWidth)
{
    return QRect(importWindow.left() + importWindow.width() + 5, importWindow.top(), inspectorWidth,
                 importWindow.height() - 35);
}

void HeaderWindow::dock()
{
    if (m_owner)
        setGeometry(dockedGeometry(m_owner->geometry(), width()));
}

void HeaderWindow::Layout()
{
    setWindowTitle(QStringLiteral("Field Inspector"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    setContentSize(kHeaderWindowWidth, kHeaderWindowHeight);
    setMinimumContentSize(180, 64);
    setMaximumContentSize(32000, 32000);
}

void HeaderWindow::CreateControls()
{
    new kit::AnchorLayout(content(), QSize(kHeaderWindowWidth, kHeaderWindowHeight));
    auto* text = new kit::TextArea(content());
    text->setObjectName(QStringLiteral("EditField1"));
    kit::AnchorLayout::of(content())->place(text, QRect(0, 0, kHeaderWindowWidth, kHeaderWindowHeight),
                                               kit::L | kit::T | kit::R | kit::B);
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // It can be scrolled and read, but never holds the keyboard focus: no caret, no typing.
    text->setFocusPolicy(Qt::NoFocus);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    connect(text, &kit::TextArea::gotFocus, this, [this] { EditField1_GotFocus(); });
    text->show();
}

void HeaderWindow::EditField1_GotFocus()
{
    EditField1()->clearFocus();
}

void HeaderWindow::Event_Open()
{
    if (m_owner)
        m_owner->InspectorOpen = true;
}

void HeaderWindow::Event_Close()
{
    // Set before the owner is looked at, so that existing() turns null even when the import window
    // is already gone.
    m_closed = true;
    if (!m_owner)
        return;
    m_owner->InspectorOpen = false;
    kit::BevelButton* button = m_owner->InspectorButton();
    button->setText(QStringLiteral(">"));
    button->setChecked(false);
    button->update();
}
