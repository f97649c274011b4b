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

// An argument in an option's place that is one: "-" alone names standard input in many tools and is none.
bool isOption(const QString& argument)
{
    return argument.size() > 1 && argument.startsWith(u'-');
}

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

// Reads the options from position *i on while they last, stopping after "--" or the help option when helpAllowed;
// false with a message for an option the tool lacks or one without its value.
bool readOptions(const QStringList& arguments, const CommandSyntax& syntax, bool helpAllowed, qsizetype* i,
                 CommandLine* line, QString* error)
{
    for (; *i < arguments.size() && isOption(arguments[*i]); ++*i) {
        const QString& a = arguments[*i];
        if (a == QLatin1String("--"))
            return true;
        if (helpAllowed && isHelp(a)) {
            line->help = true;
            return true;
        }
        if (!syntax.options.contains(a)) {
            *error = unknownOption(a, *i + 1);
            return false;
        }
        if (*i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        line->options.append({a, arguments[*i + 1]});
        ++*i;
    }
    return true;
}

} // namespace

QString unknownOption(const QString& argument, qsizetype position)
{
    const qsizetype equals = argument.indexOf(u'=');
    const QStringView name = equals < 0 ? QStringView(argument) : QStringView(argument).first(equals);
    if (!looksLikeOptionName(name))
        return QStringLiteral("unknown option (argument %1)").arg(position);
    return QStringLiteral("unknown option %1%2 (argument %3)")
        .arg(name, equals < 0 ? QString() : QStringLiteral("=\u2026"))
        .arg(position);
}

bool readCommandLine(const QStringList& arguments, const CommandSyntax& syntax, CommandLine* line, QString* error,
                     qsizetype* operandsFound)
{
    *line = {};
    error->clear();
    qsizetype i = 0;
    if (!readOptions(arguments, syntax, true, &i, line, error))
        return false;
    if (line->help)
        return true;
    const bool ended = i < arguments.size() && arguments[i] == QLatin1String("--");
    if (ended)
        ++i;
    // The operands that must be there are taken whatever they look like; after "--" every argument is one.
    while (i < arguments.size() && line->operands.size() < syntax.mostOperands &&
           (ended || line->operands.size() < syntax.fewestOperands || !isOption(arguments[i])))
        line->operands.append(arguments[i++]);
    if (!ended && syntax.optionsAfterOperands && line->operands.size() >= syntax.fewestOperands &&
        !readOptions(arguments, syntax, false, &i, line, error))
        return false;
    // Whatever is left stood where no option may: operands too many ("--" after the operands among them). The
    // message counts them, and the operands taken, but not the options among them with their values.
    const qsizetype taken = line->operands.size();
    *operandsFound = taken;
    for (qsizetype j = i; j < arguments.size(); ++j) {
        if (syntax.options.contains(arguments[j]) && j + 1 < arguments.size()) {
            // The name of an option of the tool is no secret.
            if (!syntax.optionsAfterOperands && error->isEmpty())
                *error = QStringLiteral("%1 (argument %2) stands after the operands; the options come before them")
                             .arg(arguments[j])
                             .arg(j + 1);
            ++j;
        } else {
            ++*operandsFound;
        }
    }
    return i == arguments.size() && taken >= syntax.fewestOperands;
}

} // namespace ds
