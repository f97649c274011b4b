/*
 * Splits delimited rows in two styles, quoted and backslash-escaped. For quoted rows, one helper
 * finds the closing quote, and both the field's end and its value rest on it, so the two agree on
 * where the quoting stops.
 */
#include "kit/QuotedFields.h"

namespace kit {

qsizetype closingQuote(QStringView row, qsizetype start)
{
    for (qsizetype i = start + 1; i < row.size(); ++i) {
        if (row[i] != u'"')
            continue;
        // In "a""b",c the quotes at 2 and 3 are skipped as a pair, and the one at 5 closes the
        // field.
        if (i + 1 < row.size() && row[i + 1] == u'"') {
            ++i; // "" is a quote inside the field
            continue;
        }
        return i;
    }
    return -1;
}

qsizetype quotedFieldEnd(QStringView row, qsizetype start, QChar delimiter)
{
    qsizetype from = start;
    if (start < row.size() && row[start] == u'"') {
        const qsizetype close = closingQuote(row, start);
        if (close >= 0)
            from = close + 1;
    }
    // With no closing quote, from is still start, so the first delimiter ends the field.
    const qsizetype end = row.indexOf(delimiter, from);
    return end < 0 ? row.size() : end;
}

QString quotedFieldValue(QStringView field)
{
    if (field.isEmpty() || field[0] != u'"')
        return field.toString();
    const qsizetype close = closingQuote(field, 0);
    if (close < 0)
        return field.toString();
    QString value;
    value.reserve(field.size());
    for (qsizetype i = 1; i < close; ++i) {
        value += field[i];
        if (field[i] == u'"')
            ++i; // the second quote of ""
    }
    value += field.sliced(close + 1);
    return value;
}

QStringList splitQuoted(QStringView row, QChar delimiter)
{
    QStringList fields;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = quotedFieldEnd(row, start, delimiter);
        fields.append(quotedFieldValue(row.sliced(start, end - start)));
        // A delimiter at the very end leaves start at the row's size, and one more empty field
        // follows: "a," gives two. An empty row gives one.
        if (end >= row.size())
            break;
        start = end + 1;
    }
    return fields;
}

QStringList splitEscaped(QStringView row, QChar delimiter)
{
    QStringList fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        // Skipping the next character keeps an escaped delimiter, or a second backslash, from
        // being examined: a\:b:c splits into a\:b and c.
        if (row[i] == u'\\')
            ++i;
        else if (row[i] == delimiter) {
            fields.append(row.sliced(start, i - start).toString());
            start = i + 1;
        }
    }
    fields.append(row.sliced(qMin(start, row.size())).toString());
    return fields;
}

} // namespace kit
