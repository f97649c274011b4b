/*
 * Builds a small sheet that asks for a password and checks that the typed text can go out as a
 * single terminal line. The buttons call two methods that a derived sheet supplies; its OK
 * handling can use typedAnswer to fetch the text, and keep the sheet open when that returns false.
 */
#include "kit/ui/PasswordSheet.h"

#include "kit/Terminal.h"
#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Dialogs.h"

namespace kit {

namespace {

// The controls leave 20 points free at the sides and the bottom: the field takes 20 + 276 of 316,
// and OK ends at 227 + 69 = 296.
constexpr int Width = 316;
constexpr int Height = 127;

template <typename C> C* add(kit::Window* w, const char* name, int l, int t, int width, int height, int anchors)
{
    auto* c = kit::addControl<C>(w->content(), name, QRect(l, t, width, height), anchors);
    c->setFont(kit::layoutFont(QStringLiteral("System"), 12));
    return c;
}

} // namespace

void PasswordSheet::Layout()
{
    setWindowTitle(QStringLiteral("Password"));
    setContentSize(Width, Height);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void PasswordSheet::CreateControls()
{
    using kit::AnchorLayout;
    using kit::B;
    using kit::L;
    using kit::R;
    using kit::T;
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

    // Tab goes from the field to OK and then to Cancel, although Cancel stands to the left of OK.
    setTabOrder(field, ok);
    setTabOrder(ok, cancel);
    field->setFocus();
}

// The answer is written only when the check finds nothing to object to; after false it still holds
// what the caller put in.
bool PasswordSheet::typedAnswer(QString& answer)
{
    QString typed = EditField1()->text();
    const QString why = kit::Terminal::whyNotOneLine(typed);
    if (why.isEmpty()) {
        answer = typed;
        return true;
    }
    typed.fill(QChar(0));
    kit::dialogs::messageBox(this, kit::dialogs::Icon::Caution,
                             QStringLiteral("The password cannot be typed: ") + why + QLatin1Char('.'),
                             QStringLiteral("It is typed into a terminal as one line, which a line break or a NUL "
                                            "character would end early. Type it again without them."));
    EditField1()->clear();
    EditField1()->setFocus();
    return false;
}

} // namespace kit
