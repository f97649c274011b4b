#include "tools/permissions/ui/XPrivPWBox.h"

#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Dialogs.h"

namespace {

constexpr int Width = 316;
constexpr int Height = 127;

template <typename C> C* add(kit::Window* w, const char* name, int l, int t, int width, int height, int anchors)
{
    auto* c = new C(w->content());
    c->setObjectName(QString::fromLatin1(name));
    layout::AnchorLayout::of(w->content())->place(c, QRect(l, t, width, height), anchors);
    c->setFont(kit::layoutFont(QStringLiteral("System"), 12));
    c->show();
    return c;
}

} // namespace

XPrivPWBox::XPrivPWBox()
{
    setObjectName(QStringLiteral("XPrivPWBox"));
}

XPrivPWBox& XPrivPWBox::instance()
{
    return kit::ImplicitInstance<XPrivPWBox>::fresh();
}

XPrivPWBox* XPrivPWBox::existing()
{
    return kit::ImplicitInstance<XPrivPWBox>::open();
}

void XPrivPWBox::ask(QWidget* parent, const QString& label, QString& answer)
{
    XPrivPWBox& sheet = instance();
    sheet.m_answer = &answer;
    sheet.StaticText1()->setText(label);
    // A sheet closed some other way than by its buttons (the window's close box) answers as Cancel does.
    answer.clear();
    kit::dialogs::showModal(&sheet, parent);
}

void XPrivPWBox::Layout()
{
    setWindowTitle(QStringLiteral("Password"));
    setContentSize(Width, Height);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void XPrivPWBox::CreateControls()
{
    using namespace layout;
    new AnchorLayout(content(), QSize(Width, Height));
    auto* label = add<kit::Label>(this, "StaticText1", 20, 14, 276, 25, L | T | R);
    label->setText(QStringLiteral("Password:"));
    label->setFocusPolicy(Qt::NoFocus);

    auto* field = add<kit::TextField>(this, "EditField1", 20, 45, 276, 22, L | T);
    field->setEchoMode(QLineEdit::Password);

    auto* ok = add<kit::PushButton>(this, "PushButton1", 227, 87, 69, 20, R | B);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);
    connect(ok, &QAbstractButton::clicked, this, [this] { PushButton1_Action(); });

    auto* cancel = add<kit::PushButton>(this, "PushButton2", 146, 87, 69, 20, R | B);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { PushButton2_Action(); });

    setTabOrder(field, ok);
    setTabOrder(ok, cancel);
    field->setFocus();
}

void XPrivPWBox::PushButton1_Action()
{
    // Exactly as typed: blanks at either end belong to the password.
    if (m_answer)
        *m_answer = EditField1()->text();
    close();
}

void XPrivPWBox::PushButton2_Action()
{
    if (m_answer)
        m_answer->clear();
    close();
}
