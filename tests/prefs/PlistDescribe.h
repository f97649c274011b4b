#pragma once

#include "prefs/PlistDict.h"

// A one-line description of a node tree, for comparing trees in tests: "{key:type=value; key:dict{...}}",
// "[0:type=value; ...]" for an array. Carriage returns, line feeds and tabs in values show as \r, \n, \t; a key
// whose value was never stored shows as key:type (no "=").
inline QString describeTree(const plistDict& node)
{
    QStringList parts;
    for (const QString& key : node.types.keys()) {
        const QString type = node.types.value(key);
        QString part = key + u':' + type;
        if (const plistDict* child = node.childNamed(key)) {
            part += describeTree(*child);
        } else if (node.values.contains(key)) {
            QString v = node.values.value(key);
            v.replace(u'\r', QStringLiteral("\\r"))
                .replace(u'\n', QStringLiteral("\\n"))
                .replace(u'\t', QStringLiteral("\\t"));
            part += u'=' + v;
        }
        parts << part;
    }
    const QString body = parts.join(QStringLiteral("; "));
    return node.isArray ? u'[' + body + u']' : u'{' + body + u'}';
}
