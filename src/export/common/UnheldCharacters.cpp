/*
 * Finds the first character a directory record cannot hold and words the message about it; the
 * scan yields a field number, which the header line turns into an attribute name.
 */
#include "export/common/UnheldCharacters.h"

#include <QStringList>

namespace exportcommon {

UnheldCharacter unheldCharacter(QStringView record, QChar separator, QChar escape)
{
    int field = 0;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const QChar c = record[i];
        if (!heldInRecord(c))
            return {field, c.unicode()};
        // Skipping the escaped character keeps an escaped separator from counting: in "a\:b:c" the
        // c is in field 1. An escape at the very end is an ordinary character.
        if (c == escape && i + 1 < record.size()) {
            // The escaped character belongs to the field; an escape makes no such character holdable.
            if (!heldInRecord(record[++i]))
                return {field, record[i].unicode()};
        } else if (c == separator) {
            ++field;
        }
    }
    return {};
}

QString headerAttribute(QStringView header, int field)
{
    int k = 0;
    for (const QStringView token : header.split(u' ', Qt::SkipEmptyParts)) {
        // Passes over the delimiters, record type and count, so field 3 of the computers header
        // gives "Comment".
        if (!token.startsWith(u"dsAttrType", Qt::CaseInsensitive))
            continue;
        if (k++ != field)
            continue;
        static const QString standard = QStringLiteral("dsAttrTypeStandard:");
        return (token.startsWith(standard, Qt::CaseInsensitive) ? token.sliced(standard.size()) : token).toString();
    }
    return QStringLiteral("field %1").arg(field + 1);
}

QString unheldExplanation(const QString& whose, const UnheldCharacter& unheld, QStringView header)
{
    // One arg call fills all three places at once, so a "%2" inside whose stays as typed.
    return QStringLiteral("%1 holds the control character 0x%2 in its attribute %3, which a directory record cannot "
                          "hold: the directory's import tool would refuse the whole file. Remove the character from "
                          "that value and export again.")
        .arg(whose, QStringLiteral("%1").arg(uint(unheld.code), 2, 16, QLatin1Char('0')).toUpper(),
             headerAttribute(header, unheld.field));
}

} // namespace exportcommon
