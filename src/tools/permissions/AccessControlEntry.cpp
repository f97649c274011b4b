/*
 * Turns button states into an access-control argument for chmod and reads such text back into
 * states. compose and parse both work from vocabulary(), where the place of a right is also its
 * index in State::rights. In ArgsConstruction, a click or a new order changes state, and
 * ConstructArgs then rewrites argsField; open goes the other way through RegenInterface and leaves
 * the text alone. Typed text is not read back, so the next click on a button replaces it with the
 * entry composed from the states.
 */
#include "tools/permissions/AccessControlEntry.h"

#include <QStringList>

namespace permissionstool::ace {

namespace {

const QString& qualifier()
{
    static const QString text = QStringLiteral("<username>");
    return text;
}

bool isItemBoundary(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('"');
}

// The word stands somewhere in text as a whole item, ignoring case.
bool containsItem(const QString& text, const QString& word)
{
    // A hit inside a longer word does not end the search. In "readattr,read" the hit for "read" at
    // 0 is followed by "a" and fails; the one at 9 follows a comma and ends the text, so it
    // counts.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        const bool startsItem = at == 0 || isItemBoundary(text.at(at - 1));
        const bool endsItem = end == text.size() || isItemBoundary(text.at(end));
        if (startsItem && endsItem)
            return true;
    }
    return false;
}

bool contains(const QString& text, const char* fragment)
{
    return text.contains(QLatin1String(fragment), Qt::CaseInsensitive);
}

// The state of the button of that name, or null when no button has the name.
template <typename S>
auto buttonIn(S& state, const QString& name) -> decltype(&state.plus)
{
    // The pointer type follows the constness of S: isDown gets a const bool*, click a bool* it can
    // write through. The pointers lead into the caller's state, which lets click recognise a
    // button by its address.
    const std::pair<const char*, decltype(&state.plus)> named[] = {
        {"PlusButton", &state.plus},         {"MinusButton", &state.minus}, {"EqualsButton", &state.equals},
        {"UsernameButton", &state.username}, {"AllowButton", &state.allow}, {"DenyButton", &state.deny},
    };
    for (const auto& [buttonName, down] : named) {
        if (name == QLatin1String(buttonName))
            return down;
    }
    for (int place = 0; place < RightCount; ++place) {
        if (name == vocabulary().at(place).button)
            return &state.rights[place];
    }
    return nullptr;
}

} // namespace

const QList<Right>& vocabulary()
{
    // Built once, on first use. The list must keep exactly RightCount words, because the loops use
    // one place for both this list and State::rights; moving a word changes the order in composed
    // entries.
    static const QList<Right> rights = [] {
        const QString nonDirectory = QStringLiteral("Non-directory");
        const QString directories = QStringLiteral("Directories");
        const QString inheritance = QStringLiteral("Inheritance");
        const QString allObjects = QStringLiteral("All objects");
        const QList<std::pair<const char*, QString>> words{
            {"read", nonDirectory},        {"write", nonDirectory},         {"append", nonDirectory},
            {"execute", nonDirectory},     {"list", directories},           {"search", directories},
            {"add_file", directories},     {"add_subdirectory", directories}, {"delete_child", directories},
            {"file_inherit", inheritance}, {"directory_inherit", inheritance}, {"limit_inherit", inheritance},
            {"only_inherit", inheritance}, {"delete", allObjects},          {"readattr", allObjects},
            {"writeattr", allObjects},     {"readextattr", allObjects},     {"writeextattr", allObjects},
            {"readsecurity", allObjects},  {"writesecurity", allObjects},   {"chown", allObjects},
        };
        QList<Right> list;
        for (const auto& [word, group] : words)
            list.append({QString::fromLatin1(word), QString::fromLatin1(word) + QStringLiteral("Button"), group});
        return list;
    }();
    return rights;
}

QString compose(const State& state)
{
    // With plus, order 2, username, allow, read and write set, the result is +a# 2 "<username>
    // allow read,write". With nothing set, the quotes and the blanks still appear.
    QString entry;
    // parse can leave several signs down, so the order of these tests decides: plus wins over
    // minus, and minus over equals.
    if (state.plus)
        entry = QStringLiteral("+a");
    else if (state.minus)
        entry = QStringLiteral("-a");
    else if (state.equals)
        entry = QStringLiteral("=a");
    if (state.order > 0)
        entry += QStringLiteral("# ") + QString::number(state.order);
    entry += QStringLiteral(" \"");
    if (state.username)
        entry += qualifier();
    if (state.allow)
        entry += QStringLiteral(" allow");
    else if (state.deny)
        entry += QStringLiteral(" deny");
    entry += QLatin1Char(' ');
    QStringList words;
    for (int place = 0; place < RightCount; ++place) {
        if (state.rights[place])
            words.append(vocabulary().at(place).word);
    }
    entry += words.join(QLatin1Char(',')) + QLatin1Char('"');
    return entry;
}

State parse(const QString& text, State start)
{
    State state = start;
    state.username = state.username || text.contains(qualifier(), Qt::CaseInsensitive);
    state.minus = state.minus || contains(text, "-a");
    state.plus = state.plus || contains(text, "+a");
    state.equals = state.equals || contains(text, "=a");
    // n rises, so the last hit wins: a text with "# 2" and "# 5" gives 5. Without a hit the order
    // keeps its value from start.
    for (int n = 1; n <= 9; ++n) {
        if (text.contains(QStringLiteral("# ") + QString::number(n)))
            state.order = n;
    }
    state.allow = state.allow || contains(text, "allow");
    state.deny = state.deny || contains(text, "deny");
    // Rights need the whole-item test because some words contain others, such as "delete" in
    // "delete_child".
    for (int place = 0; place < RightCount; ++place)
        state.rights[place] = state.rights[place] || containsItem(text, vocabulary().at(place).word);
    return state;
}

void ArgsConstruction::open(const QString& chmodArgs)
{
    argsField = chmodArgs;
    RegenInterface();
}

bool ArgsConstruction::isDown(const QString& buttonName) const
{
    const bool* down = buttonIn(state, buttonName);
    return down && *down;
}

bool ArgsConstruction::click(const QString& buttonName)
{
    bool* down = buttonIn(state, buttonName);
    // An unknown name leaves the states and argsField untouched.
    if (!down)
        return false;
    if (down == &state.allow || down == &state.deny) {
        // Sticky: a click presses it and a pressed one stays pressed; the other of the two is released.
        *down = true;
        (down == &state.allow ? state.deny : state.allow) = false;
    } else {
        *down = !*down;
    }
    if (*down && (down == &state.plus || down == &state.minus || down == &state.equals)) {
        // At most one sign is down after a click on a sign.
        for (bool* sign : {&state.plus, &state.minus, &state.equals}) {
            if (sign != down)
                *sign = false;
        }
    }
    ConstructArgs();
    return true;
}

void ArgsConstruction::chooseOrder(int index)
{
    // Returning early for the item already selected also keeps typed text in argsField from being
    // composed over.
    if (index < 0 || index > 9 || index == state.order)
        return;
    state.order = index;
    ConstructArgs();
}

void ArgsConstruction::ConstructArgs()
{
    // While RegenInterface reads argsField, composing would overwrite the very text being read.
    if (RegneratingInterface)
        return;
    newArgs = compose(state);
    argsField = newArgs;
}

void ArgsConstruction::RegenInterface()
{
    RegneratingInterface = true;
    // Parsing starts from the present state, so buttons that are down stay down and the text can
    // only press more; a position in the text replaces the order.
    state = parse(argsField, state);
    RegneratingInterface = false;
}

} // namespace permissionstool::ace
