#pragma once

#include "kit/KitString.h"

#include <QList>
#include <QStringList>

// The delimited reader written out pass by pass over the whole text, as the import's rules state it: the
// reference the streaming reader is compared with. The text is held as characters each marked kept or not: a kept
// character (a quoted field, its quotes included, or a directory file's escape pair) is left alone by the passes
// that the rules say leave it alone.
struct LiteralResult
{
    QStringList rows; // element 0 empty
    bool directoryService = false;
    bool tab = false;
    bool semicolon = false;
    bool directoryFile = false;
};

namespace literal {

struct Ch
{
    QChar c;
    bool kept = false;
    qsizetype at = -1; // where the character stands in the text read (-1 for one a pass made)
};
using Text = QList<Ch>;

inline Text textOf(const QString& s, qsizetype from = 0)
{
    Text t;
    for (qsizetype i = 0; i < s.size(); ++i)
        t.append(Ch{s[i], false, from + i});
    return t;
}

inline QString stringOf(const Text& t)
{
    QString s;
    for (const Ch& ch : t)
        s += ch.c;
    return s;
}

// Every occurrence of from whose characters are none of them kept (or, with everywhere, any occurrence) becomes
// to, left to right, each replacement searched no further.
inline Text replaced(const Text& t, const QString& from, const QString& to, bool everywhere = false)
{
    Text out;
    qsizetype i = 0;
    while (i < t.size()) {
        bool match = i + from.size() <= t.size();
        for (qsizetype k = 0; match && k < from.size(); ++k)
            match = (everywhere || !t[i + k].kept) && QString(t[i + k].c).compare(QString(from[k]), Qt::CaseInsensitive) == 0;
        if (match) {
            for (const QChar c : to)
                out.append(Ch{c, false, -1});
            // A line end made of several characters stands where its last one stood.
            if (to == u"\n")
                out.last().at = t[i + from.size() - 1].at;
            i += from.size();
        } else {
            out.append(t[i++]);
        }
    }
    return out;
}

// The rows at every LF that is not kept; *ends gets where each row's line end stood (-1 for the last row).
inline QList<Text> splitRows(const Text& t, QList<qsizetype>* ends)
{
    QList<Text> rows{Text()};
    for (const Ch& ch : t) {
        if (ch.c == u'\n' && !ch.kept) {
            ends->append(ch.at);
            rows.append(Text());
        } else {
            rows.last().append(ch);
        }
    }
    ends->append(-1);
    return rows;
}

// Marks the quoted fields of a plain text: a quote at its start, right after a line end that no backslash escapes,
// or right after the delimiter (not an escaped colon) opens one that runs to the next quote that is not doubled.
// A quote whose match never comes is text, and the search goes on after it.
inline void markQuotedFields(Text& t, QChar delimiter)
{
    const auto opens = [&](qsizetype i) {
        if (i == 0)
            return true;
        const QChar before = t[i - 1].c;
        const auto backslashAt = [&](qsizetype k) { return k >= 0 && t[k].c == u'\\'; };
        if (before == u'\r')
            return !backslashAt(i - 2);
        if (before == u'\n')
            return i >= 2 && t[i - 2].c == u'\r' ? !backslashAt(i - 3) : !backslashAt(i - 2);
        return before == delimiter && !(before == u':' && backslashAt(i - 2));
    };
    qsizetype i = 0;
    while (i < t.size()) {
        if (t[i].c != u'"' || !opens(i)) {
            ++i;
            continue;
        }
        qsizetype close = -1;
        for (qsizetype k = i + 1; k < t.size(); ++k) {
            if (t[k].c != u'"')
                continue;
            if (k + 1 < t.size() && t[k + 1].c == u'"') {
                ++k;
                continue;
            }
            close = k;
            break;
        }
        if (close < 0) {
            ++i;
            continue;
        }
        for (qsizetype k = i; k <= close; ++k)
            t[k].kept = true;
        i = close + 1;
    }
}

// The finishing of one row: outside its kept characters, or everywhere.
inline QString finished(const Text& row, bool everywhere)
{
    Text t = replaced(row, QStringLiteral("afp://"), QStringLiteral("afp<colon>//"), everywhere);
    t = replaced(t, QStringLiteral("<linefeed>"), QStringLiteral("\\\n"), everywhere);
    return stringOf(t);
}

// The rows of a text, each with where its line end stood.
struct Rows
{
    QStringList rows; // element 0 empty
    QList<qsizetype> ends;
};

inline Rows rowsOf(const Text& t, bool finishEverywhere)
{
    Rows r;
    QList<qsizetype> ends;
    const QList<Text> rows = splitRows(t, &ends);
    r.rows.append(QString());
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (rows[k].isEmpty())
            continue;
        r.rows.append(finished(rows[k], finishEverywhere));
        r.ends.append(ends[k]);
    }
    return r;
}

inline Rows plainRows(const QString& text, QChar delimiter)
{
    Text t = textOf(text);
    markQuotedFields(t, delimiter);
    t = replaced(t, QStringLiteral("\r\n"), QStringLiteral("\n"));
    t = replaced(t, QStringLiteral("\r"), QStringLiteral("\n"));
    t = replaced(t, QStringLiteral("\\\n"), QStringLiteral("<linefeed>"));
    t = replaced(t, QStringLiteral("\\:"), QStringLiteral("<colon>"));
    return rowsOf(t, false);
}

// A directory import file's records: each backslash and the character after it are a pair that no line end pass
// splits (a backslash before a CR keeps the CR, and the LF of a CR LF after it still ends the row); "\:" becomes
// "<colon>", and every other pair stays.
inline Rows directoryRows(const QString& text, qsizetype from)
{
    const Text raw = textOf(text, from);
    Text t;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i].c != u'\\' || i + 1 >= raw.size()) {
            t.append(raw[i]);
            continue;
        }
        const QChar next = raw[i + 1].c;
        if (next == u':') {
            for (const QChar c : QStringLiteral("<colon>"))
                t.append(Ch{c, true, -1});
        } else {
            t.append(Ch{u'\\', true, raw[i].at});
            t.append(Ch{next, true, raw[i + 1].at});
        }
        ++i;
    }
    t = replaced(t, QStringLiteral("\r\n"), QStringLiteral("\n"));
    t = replaced(t, QStringLiteral("\r"), QStringLiteral("\n"));
    return rowsOf(t, true);
}

} // namespace literal

// The whole reading. The first row (the first line that is not empty) is read as plain text; when it holds
// "dsAttrTypeStandard" the text after its line end is a directory import file's records.
inline LiteralResult literalRead(QString text, QChar delimiter = u',')
{
    LiteralResult r;
    text.remove(QChar(0));
    r.directoryService = kit::InStr(text, QStringLiteral("dsAttrTypeStandard")) > 0;
    r.tab = kit::InStr(text, QStringLiteral("\t")) > 0;
    r.semicolon = kit::InStr(text, QStringLiteral(";")) > 0;
    const literal::Rows plain = literal::plainRows(text, delimiter);
    r.rows = plain.rows;
    if (r.rows.size() < 2 || kit::InStr(r.rows.at(1), QStringLiteral("dsAttrTypeStandard")) == 0)
        return r;
    r.directoryFile = true;
    const qsizetype end = plain.ends.first();
    r.rows = QStringList{QString(), plain.rows.at(1)};
    if (end >= 0)
        r.rows.append(literal::directoryRows(text.mid(end + 1), end + 1).rows.mid(1));
    return r;
}
