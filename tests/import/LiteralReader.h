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
};

inline LiteralResult literalRead(QString text)
{
    LiteralResult r;
    r.directoryService = kit::InStr(text, QStringLiteral("dsAttrTypeStandard")) > 0;
    r.tab = kit::InStr(text, QStringLiteral("\t")) > 0;
    r.semicolon = kit::InStr(text, QStringLiteral(";")) > 0;
    text = kit::ReplaceAll(text, QStringLiteral("\r\n"), QStringLiteral("\n"));
    text = kit::ReplaceAll(text, QStringLiteral("\r"), QStringLiteral("\n"));
    text = kit::ReplaceAll(text, QStringLiteral("\\\n"), QStringLiteral("<linefeed>"));
    text = kit::ReplaceAll(text, QStringLiteral("\\:"), QStringLiteral("<colon>"));
    QStringList tline = kit::Split(text, QStringLiteral("\n"));
    tline.prepend(QString());
    const int n = int(tline.size()) - 1;
    QList<int> empty;
    for (int k = 1; k <= n; ++k) {
        if (!tline[k].isEmpty()) {
            QString row = tline[k];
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
    r.rows = tline;
    return r;
}
