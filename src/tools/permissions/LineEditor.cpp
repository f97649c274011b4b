#include "tools/permissions/LineEditor.h"

#include "kit/KitString.h"

#include <algorithm>
#include <cmath>

namespace permissionstool {

const QStringList& privMenuItems()
{
    static const QStringList items{QStringLiteral("Read && Write (rwx)"), QStringLiteral("Read only (r-x)"),
                                   QStringLiteral("Write only (-wx)"), QStringLiteral("No Access (---)")};
    return items;
}

QChar privDigit(int item)
{
    switch (item) {
    case ReadWrite:
        return QLatin1Char('7');
    case ReadOnly:
        return QLatin1Char('5');
    case WriteOnly:
        return QLatin1Char('3');
    default:
        return QLatin1Char('0');
    }
}

int privItemForDigit(QChar digit)
{
    switch (digit.unicode()) {
    case '7':
        return ReadWrite;
    case '5':
        return ReadOnly;
    case '3':
        return WriteOnly;
    case '0':
        return NoAccess;
    default:
        return NoSelection;
    }
}

namespace {

// The decimal digits a field begins with, after an optional sign; empty for a field that does not begin with a
// number or whose number is negative. Only decimal digits count: "&o755" is no number, "1e3" is 1, "755.9" is 755.
QStringView leadingDigits(const QString& field)
{
    qsizetype start = 0;
    if (!field.isEmpty() && (field.front() == u'+' || field.front() == u'-'))
        start = 1;
    qsizetype end = start;
    while (end < field.size() && field.at(end) >= u'0' && field.at(end) <= u'9')
        ++end;
    if (start == 1 && field.front() == u'-')
        return {};
    return QStringView(field).mid(start, end - start);
}

// The last three digits of the mode number of chmod arguments: among the first six fields of the text split at
// single blanks, the first whose leading number is above 0; 0 when none has one. The digits are read as text, so
// that a number of any length counts by its last three.
int modeLastDigits(const QString& chmodArgs)
{
    const QStringList fields = kit::Split(chmodArgs, QStringLiteral(" "));
    for (qsizetype i = 0; i < fields.size() && i < 6; ++i) {
        const QStringView digits = leadingDigits(fields.at(i));
        if (std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; }))
            return digits.right(3).toInt();
    }
    return 0;
}

} // namespace

PrivMenus privMenusFromChmodArgs(const QString& chmodArgs)
{
    const QString digits = QStringLiteral("%1").arg(modeLastDigits(chmodArgs), 3, 10, QLatin1Char('0'));
    return {privItemForDigit(digits.at(0)), privItemForDigit(digits.at(1)), privItemForDigit(digits.at(2))};
}

QString bpMakeCPmodArgs(bool recursivePermissions, const PrivMenus& menus)
{
    QString args = recursivePermissions ? QStringLiteral("-R ") : QString();
    for (int item : menus)
        args += privDigit(item);
    return args;
}

namespace {

// For a pick of "Read only" or "Write only" elsewhere: a menu holding the other of those two becomes
// "Read && Write", one with no access or no selection takes the picked item, the rest stay.
void followPartial(int& menu, int picked)
{
    const int other = picked == ReadOnly ? WriteOnly : ReadOnly;
    if (menu == other)
        menu = ReadWrite;
    else if (menu == NoAccess || menu == NoSelection)
        menu = picked;
}

// A menu that does not hold "No Access" takes the picked item.
void narrowUnlessClosed(int& menu, int picked)
{
    if (menu != NoAccess)
        menu = picked;
}

} // namespace

void bpPrivBehave(PrivMenus& menus, int which)
{
    int& owner = menus[0];
    int& group = menus[1];
    int& everyone = menus[2];
    switch (which) {
    case OwnerMenu:
        if (owner == ReadOnly || owner == WriteOnly) {
            narrowUnlessClosed(group, owner);
            narrowUnlessClosed(everyone, owner);
        } else if (owner != ReadWrite) {
            group = NoAccess;
            everyone = NoAccess;
        }
        break;
    case GroupMenu:
        if (group == ReadWrite) {
            owner = ReadWrite;
        } else if (group == ReadOnly || group == WriteOnly) {
            followPartial(owner, group);
            narrowUnlessClosed(everyone, group);
        } else {
            everyone = NoAccess;
        }
        break;
    case EveryoneMenu:
        if (everyone == ReadWrite) {
            owner = ReadWrite;
            group = ReadWrite;
        } else if (everyone == ReadOnly || everyone == WriteOnly) {
            followPartial(owner, everyone);
            followPartial(group, everyone);
        }
        break;
    default:
        break;
    }
}

bool showsRecursive(const QString& args)
{
    return args.contains(QStringLiteral("-R"), Qt::CaseInsensitive);
}

QString chownArgsForBox(bool ticked)
{
    return ticked ? QStringLiteral("-R") : QString();
}

const QStringList& ownerPickItems()
{
    static const QStringList items{QStringLiteral("<Username>"), QStringLiteral("root")};
    return items;
}

const QStringList& groupPickItems()
{
    static const QStringList items{QStringLiteral("staff"), QStringLiteral("wheel")};
    return items;
}

QString bpConvG(const QString& group)
{
    return group.isEmpty() ? QString() : QLatin1Char(':') + group;
}

LineView showLine(const BPermissionLine* line)
{
    LineView view;
    if (!line)
        return view;
    view.owner = line->owner;
    view.group = line->group;
    view.chownArgs = line->chownArgs;
    view.chmodArgs = line->chmodArgs;
    view.menus = privMenusFromChmodArgs(line->chmodArgs);
    view.recursiveOwner = showsRecursive(line->chownArgs);
    view.recursivePermissions = showsRecursive(line->chmodArgs);
    return view;
}

BPermissionLine shownLine(const QString& pathCell, const LineView& view)
{
    BPermissionLine line;
    line.path = pathCell;
    line.owner = view.owner;
    line.group = view.group;
    line.chownArgs = view.chownArgs;
    line.chmodArgs = view.chmodArgs;
    return line;
}

PaneState paneState(int setRow, int lineRow, int lineCount, bool running)
{
    PaneState state;
    if (running) {
        state.setList = state.userField = state.addressField = false;
        state.newSetButton = state.saveScriptButton = state.logErrorsBox = false;
        state.lineList = false;
        state.setAllButton = true; // it reads "Stop"
        return state;
    }
    const bool ownSet = setRow > 0;
    state.removeSetButton = ownSet;
    state.lineControls = ownSet;
    state.basePathButton = ownSet;
    state.pathCellsEditable = ownSet;
    state.lineDragging = ownSet;
    state.deleteLineButton = ownSet && lineRow >= 0 && lineCount >= 2;
    state.setAllButton = lineCount > 0;
    return state;
}

} // namespace permissionstool
