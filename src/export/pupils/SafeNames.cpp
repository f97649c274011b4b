/*
 * Tests for emptiness, then each character, then the leading dot, and returns the first reason
 * met, so "./a" is reported for its slash and not for its dot.
 */
#include "export/pupils/SafeNames.h"

namespace exportpupils {

QString nameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    for (const QChar c : name) {
        if (c == QLatin1Char('/'))
            return QStringLiteral("it holds a \"/\"");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("it holds a control character");
    }
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("it begins with \".\"");
    return {};
}

} // namespace exportpupils
