/*
 * Builds a sheet in which toggle buttons, an order menu and a text field edit one argument text
 * kept in m_builder. A click or a menu choice goes to the builder first, and showState then copies
 * the builder's state back to the controls; typed text goes to the builder without that refresh.
 * m_showing is set during the copy so that the controls' own change signals are not taken for the
 * user's input. OK hands the builder's text to the function given to showWithin, and Cancel only
 * closes.
 */
#include "tools/permissions/ui/ArgsConstructionWindow.h"

#include "kit/ui/AnchorLayout.h"

namespace {

// The row tables use coordinates in this 428 by 447 area, which is also the size given to
// AnchorLayout. The right column ends at 298 + 110 = 408, which leaves a margin of 20.
constexpr int Width = 428;
constexpr int Height = 447;

// makeRow tells only Label apart. Toggle and Sticky get the same checkable button, and what a
// click does to either comes from m_builder.click.
enum class Kind { Toggle, Sticky, Label };

// The rows of the control table that are buttons and labels, in creation order after the position menu.
struct Row
{
    // Becomes the object name and, for a button, the key that m_builder.click receives, so a new
    // name here must also be one the builder knows.
    const char* name;
    Kind kind;
    const char* caption;
    int left, top, width, height;
};

// Rows 8 to 29 (the first creation batch after the position menu).
constexpr Row Batch0[] = {
    {"AllowButton", Kind::Sticky, "allow", 289, 22, 60, 22},
    {"DenyButton", Kind::Sticky, "deny", 348, 22, 60, 22},
    {"readButton", Kind::Toggle, "read", 20, 87, 110, 22},
    {"deleteButton", Kind::Toggle, "delete", 298, 87, 110, 22},
    {"writeButton", Kind::Toggle, "write", 20, 112, 110, 22},
    {"listButton", Kind::Toggle, "list", 159, 87, 110, 22},
    {"searchButton", Kind::Toggle, "search", 159, 112, 110, 22},
    {"add_fileButton", Kind::Toggle, "add_file", 159, 137, 110, 22},
    {"add_subdirectoryButton", Kind::Toggle, "add_subdirectory", 159, 162, 110, 22},
    {"delete_childButton", Kind::Toggle, "delete_child", 159, 187, 110, 22},
    {"appendButton", Kind::Toggle, "append", 20, 137, 110, 22},
    {"executeButton", Kind::Toggle, "execute", 20, 162, 110, 22},
    {"readattrButton", Kind::Toggle, "readattr", 298, 112, 110, 22},
    {"writeattrButton", Kind::Toggle, "writeattr", 298, 137, 110, 22},
    {"writeextattrButton", Kind::Toggle, "writeextattr", 298, 187, 110, 22},
    {"readextattrButton", Kind::Toggle, "readextattr", 298, 162, 110, 22},
    {"readsecurityButton", Kind::Toggle, "readsecurity", 298, 212, 110, 22},
    {"writesecurityButton", Kind::Toggle, "writesecurity", 298, 237, 110, 22},
    {"chownButton", Kind::Toggle, "chown", 298, 262, 110, 22},
    {"Label1", Kind::Label, "All objects", 298, 64, 100, 20},
    {"Label2", Kind::Label, "Directories", 159, 64, 100, 20},
    {"Label3", Kind::Label, "Non-directory", 20, 64, 100, 20},
};

// Rows 30 to 34.
constexpr Row Batch1[] = {
    {"file_inheritButton", Kind::Toggle, "file_inherit", 20, 236, 110, 22},
    {"directory_inheritButton", Kind::Toggle, "directory_inherit", 20, 261, 110, 22},
    {"limit_inheritButton", Kind::Toggle, "limit_inherit", 159, 236, 110, 22},
    {"only_inheritButton", Kind::Toggle, "only_inherit", 159, 261, 110, 22},
    {"Label4", Kind::Label, "Inheritance", 20, 213, 100, 20},
};

// The sign and qualifier toggles, rows 3 to 6.
constexpr Row SignRows[] = {
    {"UsernameButton", Kind::Toggle, "<username>", 169, 22, 100, 22},
    {"PlusButton", Kind::Toggle, "+a", 20, 22, 30, 22},
    {"MinusButton", Kind::Toggle, "-a", 49, 22, 30, 22},
    {"EqualsButton", Kind::Toggle, "=a", 78, 22, 30, 22},
};

// Creates a control as a child of the content widget, which owns it, so the returned pointer must
// not be deleted. The content's AnchorLayout has to exist before the first call.
template <typename C> C* place(kit::Window* w, const char* name, const QRect& rect, int anchors)
{
    auto* c = new C(w->content());
    c->setObjectName(QString::fromLatin1(name));
    kit::AnchorLayout::of(w->content())->place(c, rect, anchors);
    c->show();
    return c;
}

// A row's control: a bold label, or a flat button that a click presses or releases and that reports the click by
// its name.
void makeRow(ArgsConstructionWindow* w, const Row& row)
{
    // Neighbouring buttons can overlap by one unit: "+a" covers 20 to 50 and "-a" starts at 49.
    const QRect rect(row.left, row.top, row.width, row.height);
    if (row.kind == Kind::Label) {
        auto* label = place<kit::Label>(w, row.name, rect, kit::L | kit::T);
        label->setText(QString::fromUtf8(row.caption));
        label->setFont(kit::layoutFont(QStringLiteral("System"), 11, true));
        label->setFocusPolicy(Qt::NoFocus);
        return;
    }
    auto* b = place<kit::BevelButton>(w, row.name, rect, kit::L | kit::T);
    b->setText(QString::fromUtf8(row.caption));
    b->setBevel(kit::BevelButton::Bevel::None);
    b->setCheckable(true);
    b->setFont(kit::layoutFont(QStringLiteral("System"), 11));
    const QString name = QString::fromLatin1(row.name);
    // A click flips the checked state before this runs, but showState then sets it from the
    // builder, whose answer is final. setChecked does not emit clicked, so that refresh starts no
    // second action.
    QObject::connect(b, &QAbstractButton::clicked, w, [w, name] { w->buttonAction(name); });
}

} // namespace

ArgsConstructionWindow::ArgsConstructionWindow()
{
    setObjectName(QStringLiteral("ArgsConstructionWindow"));
}

ArgsConstructionWindow& ArgsConstructionWindow::instance()
{
    return kit::ImplicitInstance<ArgsConstructionWindow>::fresh();
}

ArgsConstructionWindow* ArgsConstructionWindow::existing()
{
    return kit::ImplicitInstance<ArgsConstructionWindow>::open();
}

// Stores the function before the sheet appears, replacing one given earlier.
void ArgsConstructionWindow::showWithin(QWidget* parent, std::function<void(const QString&)> ok)
{
    m_ok = std::move(ok);
    showAsSheet(parent);
}

void ArgsConstructionWindow::Layout()
{
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    setContentSize(Width, Height);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void ArgsConstructionWindow::CreateControls()
{
    // Comes first because place looks this layout up through content() for each control.
    new kit::AnchorLayout(content(), QSize(Width, Height));
    _CreateControls0();
    _CreateControls1();
}

void ArgsConstructionWindow::_CreateControls0()
{
    using kit::AnchorLayout;
    using kit::B;
    using kit::L;
    using kit::T;
    auto* args = place<kit::TextArea>(this, "argsField", QRect(20, 300, 388, 100), L | B);
    // Without this, Tab would put a tab character into the argument text instead of moving the
    // focus.
    args->setTabChangesFocus(true);
    args->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    args->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setText in showState also fires textChanged. Without the m_showing test, text the builder
    // has just produced would come back to it as typed text.
    connect(args, &QPlainTextEdit::textChanged, this, [this, args] {
        if (!m_showing)
            m_builder.type(args->text());
    });

    auto* cancel = place<kit::PushButton>(this, "CancelButton", QRect(236, 412, 80, 20), L | B);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelButton_Action(); });
    auto* ok = place<kit::PushButton>(this, "OKButton", QRect(328, 412, 80, 20), L | B);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);
    connect(ok, &QAbstractButton::clicked, this, [this] { OKButton_Action(); });

    for (const Row& row : SignRows)
        makeRow(this, row);

    auto* order = place<kit::PopupMenu>(this, "OrderMenu", QRect(120, 24, 40, 20), L | T);
    // The empty first item makes the index equal to the order number: 0 means no number, and index
    // 3 shows "3".
    order->addItem(QString());
    for (int n = 1; n <= 9; ++n)
        order->addItem(QString::number(n));
    // Set before the signal is connected, so filling the menu does not call OrderMenu_Change.
    order->setCurrentIndex(0);
    order->setFont(kit::layoutFont(QStringLiteral("System"), 11));
    connect(order, &QComboBox::currentIndexChanged, this, [this] { OrderMenu_Change(); });

    for (const Row& row : Batch0)
        makeRow(this, row);
}

void ArgsConstructionWindow::_CreateControls1()
{
    for (const Row& row : Batch1)
        makeRow(this, row);
    // Binding waits until the last row is made and comes before the accessors are used for the tab
    // order.
    bindControls();
    bindBevelButtons();
    // The keyboard goes from the entry text to Cancel and OK; the buttons and labels never take the focus.
    setTabOrder(argsField(), CancelButton());
    setTabOrder(CancelButton(), OKButton());
    setTabOrder(OKButton(), OrderMenu());
}

// Copies the builder's state to the controls. withText is false when the field is itself the
// source, so that its text is not replaced. The flag is simply cleared at the end, not restored,
// so this must not be called from within itself.
void ArgsConstructionWindow::showState(bool withText)
{
    m_showing = true;
    for (const BevelControl& b : m_bevelButtons)
        b.button->setChecked(m_builder.isDown(b.name));
    OrderMenu()->setCurrentIndex(m_builder.state.order);
    if (withText)
        argsField()->setText(m_builder.argsField);
    m_showing = false;
}

void ArgsConstructionWindow::ConstructArgs()
{
    m_builder.ConstructArgs();
    showState(true);
}

// Works in the opposite direction to ConstructArgs: the field's text goes into the builder, which
// derives the button and order state from it.
void ArgsConstructionWindow::RegenInterface()
{
    m_builder.argsField = argsField()->text();
    m_builder.RegenInterface();
    showState(false);
}

void ArgsConstructionWindow::buttonAction(const QString& buttonName)
{
    if (m_showing)
        return;
    m_builder.click(buttonName);
    showState(true);
}

void ArgsConstructionWindow::OrderMenu_Change()
{
    if (m_showing)
        return;
    m_builder.chooseOrder(OrderMenu()->currentIndex());
    showState(true);
}

void ArgsConstructionWindow::OKButton_Action()
{
    const QString text = m_builder.okText();
    // The text and the function are copied before close(), so nothing after it uses a member of
    // the window. The sheet is therefore already closing when the function runs, and an empty
    // function is skipped.
    const auto ok = m_ok;
    close();
    if (ok)
        ok(text);
}

void ArgsConstructionWindow::CancelButton_Action()
{
    close();
}
