/*
 * Converts and checks the custom text export's settings. Column text passes between the editor,
 * the list row and the stored template, where an empty template and the row "<empty>" stand for
 * each other. The first user ID is checked twice: as typed, and again for a whole run, when the
 * last ID is known too. Both checks let any number pass if no column exports a user ID.
 */
#include "export/text/TextSettings.h"

#include "accounts/Module1.h"
#include "accounts/TagText.h"
#include "kit/KitString.h"

#include <cmath>

namespace textexport {

namespace {

// All five are single UTF-16 units outside the surrogate range, so testing unit by unit cannot
// split a character pair.
bool isBreakOrTab(char16_t u)
{
    return u == u'\r' || u == u'\n' || u == u'\t' || u == 0x2028 || u == 0x2029;
}

QString outOfRange()
{
    return QStringLiteral("User ID is out of range.");
}

} // namespace

QString withoutBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isBreakOrTab(c.unicode()))
            out += c;
    }
    return out;
}

QString storedColumnText(const QString& text)
{
    if (kit::Same(text, EmptyColumn.toString()))
        return EmptyColumn.toString();
    // Text made up only of breaks and tabs ends up empty and so becomes "<empty>" too; "a", tab,
    // "b" becomes "ab".
    const QString kept = withoutBreaks(text);
    return kept.isEmpty() ? EmptyColumn.toString() : kept;
}

QString editorText(const QString& columnText)
{
    return kit::Same(columnText, EmptyColumn.toString()) ? QString() : columnText;
}

QString columnRowText(const QString& columnTemplate)
{
    return columnTemplate.isEmpty() ? EmptyColumn.toString() : storedColumnText(columnTemplate);
}

QString columnTemplate(const QString& rowText)
{
    return rowText == EmptyColumn ? QString() : rowText;
}

QString patternNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    // The fraction is cut, not rounded: 1025.7 gives "1025", and 0.9 gives nothing, like 0.
    const double whole = std::trunc(value);
    if (whole == 0)
        return {};
    // A qint64 ends near 9.22e18; larger values are formatted as doubles because the cast would
    // overflow.
    return std::fabs(whole) < 9.2e18 ? QString::number(qint64(whole)) : QString::number(whole, 'f', 0);
}

double fieldNumber(const QString& text)
{
    return kit::Val(text);
}

qint64 firstUserId()
{
    const double start = std::trunc(Module1::UIDStart);
    if (!std::isfinite(start))
        return 0;
    // The bounds keep the cast within qint64; a start that is not finite has already become 0.
    return qint64(qBound(-9.0e18, start, 9.0e18));
}

bool usesUserIds(const QStringList& columnTemplates)
{
    for (const QString& t : columnTemplates) {
        if (Module1::tags::containsCi(t, u"<kavrelund user id>"))
            return true;
    }
    return false;
}

bool firstUserIdAllowed(const QStringList& columnTemplates, const QString& fieldText, QString* message,
                        QString* explanation)
{
    // Compared with its fraction, so 99.5 is refused. The texts are written only on refusal, and
    // both pointers must then be valid.
    const double start = fieldNumber(fieldText);
    if (!usesUserIds(columnTemplates) || (start >= LowestUserId && start <= HighestUserId))
        return true;
    *message = outOfRange();
    *explanation = QStringLiteral("A column exports the user ID, so the first user ID must be above 99 and below "
                                  "2,147,483,648.");
    return false;
}

bool runUserIdsAllowed(const QStringList& columnTemplates, QString* message, QString* explanation)
{
    if (!usesUserIds(columnTemplates))
        return true;
    // Widened before multiplying, so that users times repeats cannot overflow an int. A repeat
    // count of 0 means one record per user.
    const qint64 records = qint64(qMax(0, Module1::numofusers)) * qMax(1, Module1::urpt);
    const qint64 first = firstUserId();
    // An empty table counts as one record, so the first ID is still checked. For example, 1000
    // users with 3 repeats from 2147483000 would end at 2147485999 and be refused.
    const qint64 last = first + qMax<qint64>(records, 1) - 1;
    if (first >= LowestUserId && last <= HighestUserId)
        return true;
    *message = outOfRange();
    *explanation = QStringLiteral("The user IDs of these accounts would run from %1 to %2, but user IDs must lie "
                                  "between 100 and 2147483647. Choose another first user ID in Setup.")
                       .arg(first)
                       .arg(last);
    return false;
}

QString effectiveLineEnding()
{
    return Module1::DelimitedTextLineEnding.isEmpty() ? QStringLiteral("\r") : Module1::DelimitedTextLineEnding;
}

} // namespace textexport
