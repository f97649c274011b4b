/*
 * Keeps one version string for the whole process, starting at the default, and hands it out on
 * request. Setting and parsing share one pattern, and the setter rewrites accepted text into the
 * full form with a build, so the stored string can itself be parsed.
 */
#include "kit/OSVersion.h"

#include <QRegularExpression>

namespace kit {

namespace {

const QString& defaultVersion()
{
    static const QString text = QStringLiteral("Version 10.10.5 (Build 14F27)");
    return text;
}

QString& emulated()
{
    static QString text = defaultVersion();
    return text;
}

const QRegularExpression& versionPattern()
{
    // Four digits at most keep each number within an int; an absent third or fourth group is
    // captured as empty text, which toInt() reads as 0.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:version\\s+)?(10)\\.(\\d{1,4})(?:\\.(\\d{1,4}))?(?:\\s*\\(build\\s+([^()]*)\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A build text in the style of the system's own: its kernel release, a letter for the bug-fix release, a number.
QString buildTextFor(int minor, int bug)
{
    // Minor 10 and bug 5 give "14F27", as in the default; the letter wraps after Z, so bug 26
    // gives A again.
    return QString::number(minor + 4) + QChar(QLatin1Char('A').unicode() + (bug % 26)) + QStringLiteral("27");
}

} // namespace

bool parseVersionString(const QString& text, int* major, int* minor, int* bug)
{
    const QRegularExpressionMatch match = versionPattern().match(text);
    const bool ok = match.hasMatch();
    if (major)
        *major = ok ? match.captured(1).toInt() : 0;
    if (minor)
        *minor = ok ? match.captured(2).toInt() : 0;
    if (bug)
        *bug = ok ? match.captured(3).toInt() : 0;
    return ok;
}

bool setEmulatedVersion(const QString& version)
{
    if (version.trimmed().isEmpty()) {
        emulated() = defaultVersion();
        return true;
    }
    const QRegularExpressionMatch match = versionPattern().match(version);
    if (!match.hasMatch())
        return false;
    const int major = match.captured(1).toInt();
    const int minor = match.captured(2).toInt();
    const int bug = match.captured(3).toInt();
    // An omitted bug-fix number stays omitted: "10.9" is stored as "Version 10.9 (Build 13A27)",
    // while "10.9.0" keeps its zero.
    const QString numbers = match.captured(3).isEmpty() ? QStringLiteral("%1.%2").arg(major).arg(minor)
                                                        : QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(bug);
    QString build = match.captured(4).trimmed();
    if (build.isEmpty())
        build = buildTextFor(minor, bug);
    emulated() = QStringLiteral("Version %1 (Build %2)").arg(numbers, build);
    return true;
}

QString operatingSystemVersionString()
{
    return emulated();
}

} // namespace kit
