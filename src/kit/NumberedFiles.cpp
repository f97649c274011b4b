/*
 * Swaps the number before a name's first dash and keeps everything from that dash on: "007-a-b"
 * moved to position 12 becomes "012-a-b".
 */
#include "kit/NumberedFiles.h"

namespace kit {

QString renumberedFileName(const QString& savedFile, int position)
{
    const qsizetype dash = savedFile.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return QString();
    for (qsizetype i = 0; i < dash; ++i) {
        if (savedFile.at(i) < QLatin1Char('0') || savedFile.at(i) > QLatin1Char('9'))
            return QString();
    }
    return QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0')) + savedFile.mid(dash);
}

} // namespace kit
