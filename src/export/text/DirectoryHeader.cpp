/*
 * Translates between the set-up's radio choices, the separator texts stored for them and the
 * directory-import header line. BuildHeaderLine composes the line, ListFromHeader takes the
 * attribute rows back out of it, and declaredDelimiters parses its leading codes, which
 * headerDisagreement then compares with what the set-up writes. The functions share no state, so
 * they agree only as long as the token order and the separator rules stay the same in the builder
 * and the parser.
 */
#include "export/text/DirectoryHeader.h"

#include "accounts/TagText.h"

namespace textexport {

namespace {

// Kept in lower case although BuildHeaderLine writes mixed case, so the match in ListFromHeader
// has to ignore case.
constexpr QStringView kAttributePrefix = u"dsattrtypestandard:";

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
}

// A "0xHH" token's character.
std::optional<QChar> codeToken(QStringView token)
{
    // Exactly four characters are accepted, so a code never exceeds 0xFF: "0x5C" gives a
    // backslash, while "0x5" and "0x005C" are refused.
    if (token.size() != 4 || token[0] != u'0' || (token[1] != u'x' && token[1] != u'X'))
        return std::nullopt;
    bool ok = false;
    const uint code = token.sliced(2).toUInt(&ok, 16);
    return ok ? std::optional<QChar>(QChar(char16_t(code))) : std::nullopt;
}

// A separator as a message names it: its code as a header writes it and the character itself.
QString namedCode(QChar c)
{
    // Upper-casing the digits also raises the "x", which the last step puts back: 0x0a becomes
    // "0X0A", then "0x0A". Two digits are a minimum, so a wider character shows its full code.
    const QString code = QStringLiteral("0x%1")
                             .arg(c.unicode(), 2, 16, QLatin1Char('0'))
                             .toUpper()
                             .replace(QStringLiteral("0X"), QStringLiteral("0x"));
    switch (c.unicode()) {
    case u'\t':
        return code + QStringLiteral(" (tab)");
    case u'\r':
        return code + QStringLiteral(" (carriage return)");
    case u'\n':
        return code + QStringLiteral(" (line feed)");
    default:
        break;
    }
    return code + QStringLiteral(" (“") + c + QStringLiteral("”)");
}

QString namedText(const QString& text)
{
    // An empty delimiter or line ending still needs a word, or the sentence in headerDisagreement
    // would have a gap.
    if (text.isEmpty())
        return QStringLiteral("nothing");
    QStringList parts;
    for (const QChar c : text)
        parts.append(namedCode(c));
    // CR LF comes out as "0x0D (carriage return) 0x0A (line feed)".
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString delimiterText(FieldDelimiter d)
{
    switch (d) {
    case FieldDelimiter::Tab:
        return QStringLiteral("\t");
    case FieldDelimiter::Comma:
        return QStringLiteral(",");
    case FieldDelimiter::Colon:
        return QStringLiteral(":");
    case FieldDelimiter::Semicolon:
        return QStringLiteral(";");
    case FieldDelimiter::None:
        break;
    }
    // None does not survive a round trip: delimiterRadioFor turns this empty text into Tab.
    return {};
}

FieldDelimiter delimiterRadioFor(const QString& text)
{
    if (text == u",")
        return FieldDelimiter::Comma;
    if (text == u":")
        return FieldDelimiter::Colon;
    if (text == u";")
        return FieldDelimiter::Semicolon;
    return FieldDelimiter::Tab;
}

QString lineEndingText(LineEnding e)
{
    switch (e) {
    case LineEnding::CarriageReturns:
        return QStringLiteral("\r");
    case LineEnding::LineFeeds:
        return QStringLiteral("\n");
    case LineEnding::Both:
        return QStringLiteral("\r\n");
    case LineEnding::None:
        break;
    }
    return {};
}

LineEnding lineEndingRadioFor(const QString& text)
{
    if (text == u"\r\n")
        return LineEnding::Both;
    if (text == u"\n")
        return LineEnding::LineFeeds;
    return LineEnding::CarriageReturns;
}

QString BuildHeaderLine(LineEnding ending, FieldDelimiter delimiter, const QStringList& attributes)
{
    // Both and None take the line feed code as well; headerDisagreement relies on the same rule
    // when it picks the expected record delimiter.
    QString line = ending == LineEnding::CarriageReturns ? QStringLiteral("0x0D ") : QStringLiteral("0x0A ");
    line += QStringLiteral("0x5C ");
    // The radios are looked at in this order; one of them is always ticked once the window has opened.
    if (delimiter == FieldDelimiter::Tab)
        line += QStringLiteral("0x09 ");
    else if (delimiter == FieldDelimiter::Colon)
        line += QStringLiteral("0x3A ");
    else if (delimiter == FieldDelimiter::Comma)
        line += QStringLiteral("0x2C ");
    else if (delimiter == FieldDelimiter::Semicolon)
        line += QStringLiteral("0x3B ");
    // declaredDelimiters looks for the record type as the fifth token, right after the four codes,
    // so nothing may be put between them.
    line += QStringLiteral("0x2C dsRecTypeStandard:Users ");
    // Line feeds, Tab and the rows "RecordName" and "RealName" give "0x0A 0x5C 0x09 0x2C
    // dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName dsAttrTypeStandard:RealName".
    line += QString::number(attributes.size());
    for (const QString& row : attributes)
        line += QStringLiteral(" dsAttrTypeStandard:") + row;
    return line;
}

QStringList ListFromHeader(const QString& header)
{
    QStringList rows;
    // Each field is a copy because replaceCi edits it in place; its result tells whether the
    // prefix was there.
    for (QString field : header.split(u' ')) {
        if (Module1::tags::replaceCi(field, kAttributePrefix, u""))
            rows.append(field);
    }
    return rows;
}

QString singleLineHeader(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Trimming first guarantees that the text between first and last starts with an ordinary
    // character, so the look back at i - 1 below never leaves the string. Text made of breaks
    // alone ends with first equal to last and gives an empty line.
    while (first < last && isLineBreak(text[first]))
        ++first;
    while (last > first && isLineBreak(text[last - 1]))
        --last;
    QString out;
    out.reserve(last - first);
    for (qsizetype i = first; i < last; ++i) {
        if (!isLineBreak(text[i])) {
            out += text[i];
        } else if (!isLineBreak(text[i - 1])) {
            // Only the first break of a run gets here, so "A\r\n\r\nB" becomes "A B".
            out += u' ';
        }
    }
    return out;
}

std::optional<DeclaredDelimiters> declaredDelimiters(const QString& header)
{
    // Empty parts are skipped, unlike in ListFromHeader, so that a doubled blank does not shift
    // the codes from their positions.
    const QStringList tokens = header.split(u' ', Qt::SkipEmptyParts);
    if (tokens.size() < 5 || !tokens[4].startsWith(QLatin1String("dsRecTypeStandard:"), Qt::CaseInsensitive))
        return std::nullopt;
    DeclaredDelimiters d;
    // Listed in the order BuildHeaderLine writes the codes; one unreadable code discards the whole
    // result.
    QChar* targets[] = {&d.record, &d.escape, &d.field, &d.value};
    for (int i = 0; i < 4; ++i) {
        const std::optional<QChar> c = codeToken(tokens[i]);
        if (!c)
            return std::nullopt;
        *targets[i] = *c;
    }
    return d;
}

QString headerDisagreement(const QString& header, const QString& delimiter, const QString& lineEnding)
{
    const std::optional<DeclaredDelimiters> d = declaredDelimiters(header);
    if (!d)
        return QString();
    QStringList why;
    const QChar record = lineEnding == u"\r" ? QChar(u'\r') : QChar(u'\n');
    if (d->record != record) {
        why.append(QStringLiteral("The header declares %1 as the record delimiter, but the set-up ends every record "
                                  "with %2.")
                       .arg(namedCode(d->record), namedText(lineEnding)));
    }
    // The size is tested first because front() needs a character. An empty or longer delimiter
    // therefore counts as a disagreement whatever the header declares.
    if (delimiter.size() != 1 || d->field != delimiter.front()) {
        why.append(QStringLiteral("The header declares %1 as the field delimiter, but the set-up writes %2 between "
                                  "the columns.")
                       .arg(namedCode(d->field), namedText(delimiter)));
    }
    if (d->escape != u'\\') {
        why.append(QStringLiteral("The header declares %1 as the escape character, but the set-up escapes with %2.")
                       .arg(namedCode(d->escape), namedCode(u'\\')));
    }
    return why.join(QLatin1Char(' '));
}

} // namespace textexport
