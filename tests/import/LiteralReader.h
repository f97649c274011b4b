#pragma once

#include "kit/KitString.h"

#include <QList>
#include <QStringList>

// The delimited reader written out pass by pass over the whole text, as the import's rules state it: the
// reference the streaming reader is compared with.
struct LiteralResult
{
    QStringList rows; // element 0 empty
    bool directoryService = false;
    bool tab = false;
    bool semicolon = false;
    bool directoryFile = false;
};

// The line breaks of a text (its line ends LFs already) that lie inside quoted fields: a quote at the text's start,
// after an LF that no backslash escapes, or after the delimiter opens a field that runs to the next quote not
// doubled; an LF right after a backslash is an escaped break, not a quoted one. The breaks after a quote that is
// never matched are not quoted; *unmatched is where that quote stands (-1 for none).
inline QList<qsizetype> quotedBreaks(const QString& text, qsizetype* unmatched, QChar delimiter)
{
    QList<qsizetype> breaks;
    qsizetype opened = -1;
    qsizetype openedBreaks = 0;
    bool in = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool escaped = i > 0 && text[i - 1] == u'\\';
        if (in) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"')
                    ++i;
                else
                    in = false;
            } else if (c == u'\n' && !escaped) {
                breaks.append(i);
            }
            continue;
        }
        if (c != u'"')
            continue;
        const QChar before = i > 0 ? text[i - 1] : QChar(u'\n');
        const bool rowStart = before == u'\n' && !(i >= 2 && text[i - 2] == u'\\');
        // "\:" is an escaped colon, never the delimiter.
        const bool escapedColon = before == u':' && i >= 2 && text[i - 2] == u'\\';
        if (rowStart || (before == delimiter && !escapedColon)) {
            in = true;
            opened = i;
            openedBreaks = breaks.size();
        }
    }
    if (in)
        breaks.resize(openedBreaks);
    *unmatched = in ? opened : -1;
    return breaks;
}

// The part [from, to) of text with its quoted breaks made "<linefeed>", so that they keep the row going.
inline QString withQuotedBreaks(const QString& text, const QList<qsizetype>& breaks, qsizetype from, qsizetype to)
{
    QString out;
    qsizetype at = from;
    for (const qsizetype b : breaks) {
        if (b < from || b >= to)
            continue;
        out += text.mid(at, b - at) + QStringLiteral("<linefeed>");
        at = b + 1;
    }
    return out + text.mid(at, to - at);
}

// The rows of a text whose line ends are LFs already. A directory import file's text keeps its escaped backslashes:
// each "\\" is taken as a pair first, so that it escapes neither a line end nor a colon, and its quotes stay.
inline QStringList literalRows(QString text, bool directoryFile)
{
    const QString pair = QString(QChar(0xFDD1));
    if (directoryFile)
        text = kit::ReplaceAll(text, QStringLiteral("\\\\"), pair);
    text = kit::ReplaceAll(text, QStringLiteral("\\\n"), QStringLiteral("<linefeed>"));
    text = kit::ReplaceAll(text, QStringLiteral("\\:"), QStringLiteral("<colon>"));
    if (directoryFile)
        text = kit::ReplaceAll(text, pair, QStringLiteral("\\\\"));
    QStringList tline = kit::Split(text, QStringLiteral("\n"));
    tline.prepend(QString());
    const int n = int(tline.size()) - 1;
    QList<int> empty;
    for (int k = 1; k <= n; ++k) {
        if (!tline[k].isEmpty()) {
            QString row = tline[k];
            row = kit::ReplaceAll(row, QStringLiteral("afp://"), QStringLiteral("afp<colon>//"));
            row = kit::ReplaceAll(row, QStringLiteral("<linefeed>"), QStringLiteral("\\\n"));
            tline[k] = row;
        } else {
            empty.append(k);
        }
    }
    for (int i = int(empty.size()) - 1; i >= 0; --i)
        tline.removeAt(empty[i]);
    return tline;
}

// The whole reading. The first row (the first line that is not empty) is read as plain text; when it holds
// "dsAttrTypeStandard" the text after it is a directory import file's records.
inline LiteralResult literalRead(QString text, QChar delimiter = u',')
{
    LiteralResult r;
    r.directoryService = kit::InStr(text, QStringLiteral("dsAttrTypeStandard")) > 0;
    r.tab = kit::InStr(text, QStringLiteral("\t")) > 0;
    r.semicolon = kit::InStr(text, QStringLiteral(";")) > 0;
    text = kit::ReplaceAll(text, QStringLiteral("\r\n"), QStringLiteral("\n"));
    text = kit::ReplaceAll(text, QStringLiteral("\r"), QStringLiteral("\n"));
    qsizetype unmatched = -1;
    const QList<qsizetype> breaks = quotedBreaks(text, &unmatched, delimiter);
    r.rows = literalRows(withQuotedBreaks(text, breaks, 0, text.size()), false);
    if (r.rows.size() < 2 || kit::InStr(r.rows.at(1), QStringLiteral("dsAttrTypeStandard")) == 0)
        return r;
    r.directoryFile = true;
    qsizetype start = 0;
    while (start < text.size() && text[start] == u'\n')
        ++start;
    qsizetype end = start;
    while (end < text.size() &&
           !(text[end] == u'\n' && (end == 0 || text[end - 1] != u'\\') && !breaks.contains(end)))
        ++end;
    // A quote of the first row that is never matched leaves every row read as plain text, the rows after the
    // first included: they were read before the first row was known to be a header.
    if (unmatched >= 0 && unmatched < end)
        return r;
    QStringList rows = literalRows(withQuotedBreaks(text, breaks, 0, end), false);
    rows.append(literalRows(text.mid(end), true).mid(1));
    r.rows = rows;
    return r;
}
