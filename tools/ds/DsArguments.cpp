/*
 * Builds the message for an unrecognised option, quoting its text only after a check of its form;
 * otherwise it gives just the argument's position.
 */
#include "ds/DsArguments.h"

namespace ds {

namespace {

bool looksLikeOptionName(QStringView name)
{
    constexpr qsizetype Longest = 32;
    if (name.size() < 3 || name.size() > Longest || !name.startsWith(u"--"))
        return false;
    for (const QChar c : name.sliced(2)) {
        if (!((c >= u'a' && c <= u'z') || c == u'-'))
            return false;
    }
    return true;
}

} // namespace

QString unknownOption(const QString& argument, qsizetype position)
{
    // For "--password=secret" equals is 10, so only "--password" is checked and quoted; the value
    // is replaced by an ellipsis.
    const qsizetype equals = argument.indexOf(u'=');
    const QStringView name = equals < 0 ? QStringView(argument) : QStringView(argument).first(equals);
    if (!looksLikeOptionName(name))
        return QStringLiteral("unknown option (argument %1)").arg(position);
    return QStringLiteral("unknown option %1%2 (argument %3)")
        .arg(name, equals < 0 ? QString() : QStringLiteral("=\u2026"))
        .arg(position);
}

} // namespace ds
