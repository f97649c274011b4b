/*
 * Turns a shell's output into trimmed lines and tests them against fixed patterns for ssh's and
 * sudo's messages. Callers split the text once with saidLines and pass the result to the other
 * functions, whose patterns rely on the outer blanks being gone. The only state kept is the
 * patterns, each built on first use.
 */
#include "tools/permissions/LoginWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace permissionstool::loginwords {

namespace {

bool anyLine(const QStringList& lines, const QRegularExpression& shape)
{
    // A match may start anywhere in a line, so each shape has to bring its own ^, and $ where the
    // whole line counts.
    return std::any_of(lines.begin(), lines.end(), [&shape](const QString& l) { return shape.match(l).hasMatch(); });
}

} // namespace

QStringList saidLines(const QString& text)
{
    QStringList lines;
    // Trimming also drops the line feed that a CR LF pair leaves at the start of the next piece; a
    // piece of blanks alone stays as an empty line.
    for (const QString& line : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        lines.append(line.trimmed());
    return lines;
}

bool hostKeyWarning(const QStringList& lines)
{
    static const QRegularExpression shape(
        QStringLiteral("^@\\s+WARNING: (REMOTE HOST IDENTIFICATION HAS CHANGED|POSSIBLE DNS SPOOFING DETECTED|"
                       "REVOKED HOST KEY DETECTED|UNPROTECTED PRIVATE KEY FILE)!\\s+@$"));
    return anyLine(lines, shape);
}

bool retryLine(const QStringList& lines)
{
    static const QRegularExpression shape(QStringLiteral("^Permission denied, please try again\\.$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return anyLine(lines, shape);
}

bool sudoRetryLine(const QStringList& lines)
{
    static const QRegularExpression shape(QStringLiteral("^Sorry, try again\\.$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return anyLine(lines, shape);
}

bool denialLine(const QStringList& lines, const QString& methods)
{
    static const QString method =
        QStringLiteral("(?:publickey|password|keyboard-interactive|hostbased|gssapi-with-mic|gssapi-keyex|gssapi)");
    static const QRegularExpression shape(QStringLiteral("^(\\S+: )?Permission denied \\((%1(?:,%1)*)\\)\\.?$")
                                              .arg(method));
    return std::any_of(lines.begin(), lines.end(), [&methods](const QString& l) {
        const QRegularExpressionMatch m = shape.match(l);
        // The added comma ends the last name too: "gssapi," is found in "publickey,gssapi" but not
        // in "gssapi-keyex".
        return m.hasMatch() && (methods.isEmpty() || (m.captured(2) + u',').contains(methods));
    });
}

bool notSudoerLine(const QStringList& lines)
{
    // No $ here, since sudo's sentence goes on after these words.
    static const QRegularExpression shape(QStringLiteral("^\\S+ is not in the sudoers file"),
                                          QRegularExpression::CaseInsensitiveOption);
    return anyLine(lines, shape);
}

bool lastLoginLine(const QStringList& lines)
{
    static const QRegularExpression shape(QStringLiteral("^Last login\\b"), QRegularExpression::CaseInsensitiveOption);
    return anyLine(lines, shape);
}

} // namespace permissionstool::loginwords
