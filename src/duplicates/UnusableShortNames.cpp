/*
 * Finds the accounts whose short-name text cannot give record names and words the report about
 * them. unusableShortNames walks the table and puts each text through unusableShortName; its list
 * then feeds unusableShortNamesReport for the message and rowsOf for the row numbers. Entries come
 * in row order with the repeats of one row side by side, and rowsOf relies on that.
 */
#include "duplicates/UnusableShortNames.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"

#include <algorithm>

namespace dupcheck {

bool unusableShortName(QStringView shortNames)
{
    if (shortNames.isEmpty())
        return true;
    if (shortNames.front() == u',')
        return true;
    // A comma past the front is let through, so "a,,b" passes while ",a" was refused above.
    for (const QChar c : shortNames) {
        if (c == u':' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

QList<UnusableShortName> unusableShortNames()
{
    QList<UnusableShortName> found;
    const int rows = Module1::numofusers;
    const int repeats = Module1::urpt;
    for (int r = 1; r <= rows; ++r) {
        const QString& text = UsersModule::cellRef(UsersModule::ASIPShort, r);
        if (repeats == 0) {
            if (unusableShortName(text))
                found.append({r, 0, text});
            continue;
        }
        // Each repeat is an account of its own: the repeat number stands where the name has its "<r>" (or nowhere).
        for (int k = 1; k <= repeats; ++k) {
            const QString written = Module1::DisplayRepeat(text, k);
            if (unusableShortName(written))
                found.append({r, k, written});
        }
    }
    return found;
}

QString unusableShortNamesReport(const QList<UnusableShortName>& found)
{
    const QString cr = CR();
    // One empty text anywhere in the list picks the blank wording, even when the other entries
    // fail for a colon or a line break.
    const bool blank = std::any_of(found.begin(), found.end(), [](const auto& f) { return f.text.isEmpty(); });
    QString text = blank
                       ? QStringLiteral("Duplicate checking halted because at least one blank was encountered in Short "
                                        "Names.")
                       : QStringLiteral("Duplicate checking halted because at least one short name cannot be a record "
                                        "name.");
    text += cr + cr +
            QStringLiteral("A short name must not be empty, begin with \",\" or hold \":\" or a line break. Change "
                           "these short names (or the short name formulation) and export again:");
    for (const UnusableShortName& f : found) {
        text += cr + cr + QStringLiteral("Row ") + numberText(f.row);
        // Repeat 0 marks an entry found without repeats, so the number is left out.
        if (f.repeat > 0)
            text += QStringLiteral(" (repeat ") + numberText(f.repeat) + u')';
        text += QStringLiteral(": Short Name: \"") + f.text + QStringLiteral("\" (Fullname: ") +
                UsersModule::cellRef(UsersModule::fullname, f.row) + u')';
    }
    return text;
}

QList<int> rowsOf(const QList<UnusableShortName>& found)
{
    QList<int> rows;
    for (const UnusableShortName& f : found) {
        // Comparing with the last row is enough because equal rows are adjacent: entries for rows
        // 2, 2 and 5 give 2, 5.
        if (rows.isEmpty() || rows.last() != f.row)
            rows.append(f.row);
    }
    return rows;
}

} // namespace dupcheck
