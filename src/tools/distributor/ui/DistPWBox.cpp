#include "tools/distributor/ui/DistPWBox.h"

#include "kit/ui/AnchorLayout.h"

namespace {

constexpr int kWidth = 316;
constexpr int kHeight = 127;

template <typename C> C* add(kit::Window* w, const char* name, int l, int t, int width, int height, int anchors)
{
    auto* c = layout::addControl<C>(w->content(), name, QRect(l, t, width, height), anchors);
    c->setFont(kit::layoutFont(QStringLiteral("System"), 12));
    return c;
}

} // namespace

DistPWBox::DistPWBox()
{
    setObjectName(QStringLiteral("DistPWBox"));
}

DistPWBox::~DistPWBox() = default;

DistPWBox& DistPWBox::instance()
{
    return kit::ImplicitInstance<DistPWBox>::fresh();
}

DistPWBox* DistPWBox::existing()
{
    return kit::ImplicitInstance<DistPWBox>::open();
}

void DistPWBox::Layout()
{
    setWindowTitle(QStringLiteral("Password"));
    setWindowFlags(Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    setContentSize(kWidth, kHeight);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void DistPWBox::CreateControls()
{
    using namespace layout;
    new AnchorLayout(content(), QSize(kWidth, kHeight));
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

void DistPWBox::Event_Close()
{
    EditField1()->clear();
}

void DistPWBox::answer(const QString& password)
{
    if (jobs && whichDist >= 0 && whichDist < jobs->size())
        jobs->at(whichDist)->pw = password;
    close();
}

void DistPWBox::PushButton1_Action()
{
    answer(EditField1()->text());
}

void DistPWBox::PushButton2_Action()
{
    answer(QString());
}
