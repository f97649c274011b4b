#pragma once

#include <QList>
#include <QString>

#include <array>

// One access-control entry in the argument form of chmod, composed from the buttons of the entry builder and read
// back into them:
//
//   [+a|-a|=a]["# " position] " \"" ["<username>"] [" allow"|" deny"] " " [rights joined by ","] "\""
//
// The rights always stand in the vocabulary's order, whatever the order of the clicks.
namespace permissionstool::ace {

struct Right
{
    QString word;   // the permission word, also the toggle's caption
    QString button; // the toggle's name: the word followed by "Button"
    QString group;  // the label above the toggle
};
// The 21 rights in the order a composed entry lists them.
const QList<Right>& vocabulary();
inline constexpr int RightCount = 21;

// The builder's button states and order menu.
struct State
{
    bool plus = false;   // PlusButton "+a"
    bool minus = false;  // MinusButton "-a"
    bool equals = false; // EqualsButton "=a"
    int order = 0;       // OrderMenu's selected index: 0 the empty item, 1 to 9 a position
    bool username = false; // UsernameButton "<username>"
    bool allow = false;  // AllowButton
    bool deny = false;   // DenyButton
    std::array<bool, RightCount> rights{};

    bool operator==(const State& other) const = default;
};

// The entry the states compose: the first sign that is down, the position, the qualifier, allow (or else deny),
// and the rights that are down.
QString compose(const State& state);

// Presses what text holds, ignoring case, starting from start: the qualifier, every sign found, the highest
// position "# n", allow and deny, and each right that stands in the text as a whole item (between blanks, commas,
// double quotes or the ends, so "read" is not found in "readattr"). Nothing is released.
State parse(const QString& text, State start = State());

// The builder's behaviour behind its window (ArgsConstructionWindow): the text in argsField, the button states,
// and what each click, each change of the order menu, OK and Cancel do. A new builder is a fresh window: every
// button up, the empty order item, argsField empty.
class ArgsConstruction
{
public:
    // The opener: argsField takes the line's chmod arguments and the buttons are set from them. Nothing is
    // composed, so the text stays as it was until the first click.
    void open(const QString& chmodArgs);

    // A click on the button of that name ("PlusButton", "UsernameButton", "AllowButton", "readButton", …): the
    // toggle flips (a sticky button is pressed and stays pressed), the handler's rule keeps the signs and the
    // kind consistent, and the entry is composed into argsField. False for a name that is no button.
    bool click(const QString& buttonName);
    // The order menu's selection changed to index (0 to 9); choosing the item already selected changes nothing.
    void chooseOrder(int index);
    // The user typed into argsField: nothing is read back into the buttons.
    void type(const QString& text) { argsField = text; }

    // What OK puts into the chmod arguments field: the text argsField holds now, composed or typed. Cancel keeps
    // the field as it was and needs nothing from here.
    QString okText() const { return argsField; }

    // True while the button of that name is down; false for a name that is no button.
    bool isDown(const QString& buttonName) const;

    // Window1's ArgsConstructionWindow.ConstructArgs and RegenInterface.
    void ConstructArgs();
    void RegenInterface();

    State state;
    QString argsField;
    QString newArgs;
    bool RegneratingInterface = false;
};

} // namespace permissionstool::ace
