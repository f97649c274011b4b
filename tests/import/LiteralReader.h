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
            if (!directoryFile)
                row = kit::ReplaceAll(row, QStringLiteral("\""), QString());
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
inline LiteralResult literalRead(QString text)
{
    LiteralResult r;
    r.directoryService = kit::InStr(text, QStringLiteral("dsAttrTypeStandard")) > 0;
    r.tab = kit::InStr(text, QStringLiteral("\t")) > 0;
    r.semicolon = kit::InStr(text, QStringLiteral(";")) > 0;
    text = kit::ReplaceAll(text, QStringLiteral("\r\n"), QStringLiteral("\n"));
    text = kit::ReplaceAll(text, QStringLiteral("\r"), QStringLiteral("\n"));
    r.rows = literalRows(text, false);
    if (r.rows.size() < 2 || kit::InStr(r.rows.at(1), QStringLiteral("dsAttrTypeStandard")) == 0)
        return r;
    r.directoryFile = true;
    qsizetype start = 0;
    while (start < text.size() && text[start] == u'\n')
        ++start;
    qsizetype end = start;
    while (end < text.size() && !(text[end] == u'\n' && (end == 0 || text[end - 1] != u'\\')))
        ++end;
    QStringList rows = literalRows(text.left(end), false);
    rows.append(literalRows(text.mid(end), true).mid(1));
    r.rows = rows;
    return r;
}
