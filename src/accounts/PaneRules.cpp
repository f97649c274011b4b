/*
 * Each function works from its arguments alone and keeps no state, so calls may come in any order.
 * Cell comparison rests on the number read from each cell, and the lock on appended numbers rests
 * partly on the test for a repeat tag.
 */
#include "accounts/PaneRules.h"

#include "accounts/TagText.h"
#include "kit/KitString.h"

namespace accountsrules {

unsigned masterFieldsRgb(const QString& masterKey, const QString& confirmation)
{
    return masterKey == confirmation ? MasterMatchRgb : MasterMismatchRgb;
}

QString singlePasswordResult(const QString& name, const QString& password, const QString& lineBreak)
{
    return QStringLiteral("Username: ") + name + lineBreak + QStringLiteral("Password: ") + password;
}

QString emptyNameMessage()
{
    return QStringLiteral("A username is needed to create a password.");
}

bool gridSortsByNumber(const QString& heading)
{
    return kit::Same(kit::Right(heading, 3), QStringLiteral(" ID"));
}

bool previewSortsByNumber(const QString& heading)
{
    return heading.contains(QStringLiteral(" ID"), Qt::CaseSensitive);
}

double cellNumber(const QString& cell)
{
    const double v = kit::Val(cell);
    return v == v ? v : 0; // a text that reads as no number at all sorts as 0
}

int compareCellNumbers(const QString& a, const QString& b)
{
    // Both sides go through cellNumber, so no NaN gets here; it would tie with every number and
    // upset the sort order.
    const double x = cellNumber(a);
    const double y = cellNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int columnLineX(int cellWidth, bool lastColumn)
{
    // A cell 80 wide gets its line at x 79, or at 78 in the last column.
    const int x = cellWidth - 1;
    return lastColumn ? x - 1 : x;
}

bool rowIsStriped(int row)
{
    return row % 2 == 0;
}

QString removeRowCaption(int selectedRows)
{
    if (selectedRows <= 0)
        return {};
    return selectedRows == 1 ? QStringLiteral("Remove Row") : QStringLiteral("Remove Rows");
}

bool formulaRepeats(const QString& formula)
{
    // Only the first match is tried, so "<replacetag1><r2>" gives false.
    const qsizetype start = Module1::tags::findCi(formula, u"<r");
    if (start < 0)
        return false;
    qsizetype end = -1;
    for (qsizetype k = start + 3; k <= start + 5 && k < formula.size(); ++k) {
        if (formula[k] == u'>') {
            end = k;
            break;
        }
    }
    if (end < 0)
        return false;
    int count = 0;
    // At most three digits fit before end, so count cannot pass 999; "<r12>" gives 12, while
    // "<r0>" gives 0 and is no repeat.
    for (qsizetype k = start + 2; k < end && formula[k] >= u'0' && formula[k] <= u'9'; ++k)
        count = count * 10 + (formula[k].unicode() - u'0');
    return count > 0;
}

bool appendNumberLocked(bool internalCheck, int nodeIndex, const QString& userNameFormula)
{
    const bool noCheckLeft = !internalCheck && nodeIndex == 0;
    return noCheckLeft || formulaRepeats(userNameFormula);
}

} // namespace accountsrules
