/*
 * Reads and writes the parts of a directory import file: the header line, the escaping of fields
 * and the encoding of text. parseHeader fills the caller's Header only when the whole line holds,
 * and headerLine turns a Header back into text. decodeField and canFollowEscape go by the
 * delimiters a header gave, whereas firstValue, appendEscaped and escapedField know the standard
 * ones alone and must not be used with others. Fields are handled as UTF-8 bytes and become
 * QString values through utf8Text.
 */
#include "ds/DsFormat.h"

#include <QStringDecoder>

#include <cstring>

namespace ds {

namespace {

// The place of a name is the number of its RecordType, in both directions, so this order must
// follow the enum.
const char16_t* const TypeNames[RecordTypeCount] = {u"Users", u"Groups", u"Computers", u"ComputerGroups"};
constexpr auto RecordTypePrefix = u"dsRecTypeStandard:";

// The step through uchar keeps a negative char from widening to a huge number. toUpper applies to
// the digits alone: 10 gives "a", then "0a", then "0x0A".
QString codeToken(char c)
{
    return QStringLiteral("0x") + QString::number(uint(uchar(c)), 16).rightJustified(2, u'0').toUpper();
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Takes "0x" and exactly two hex digits, so the value is at most 0xFF: "0x5C" gives 92, the
// backslash. Checking the digits first means that the conversion cannot fail.
bool readCode(QStringView token, char16_t* c)
{
    if (token.size() != 4 || token[0] != u'0' || (token[1] != u'x' && token[1] != u'X'))
        return false;
    if (!isHexDigit(token[2]) || !isHexDigit(token[3]))
        return false;
    *c = char16_t(token.sliced(2).toUInt(nullptr, 16));
    return true;
}

// A separator or escape must not be text that values are made of.
bool usableSeparator(char16_t c)
{
    // All of these are ASCII, and no byte of a longer UTF-8 sequence is, so decodeField can
    // compare single bytes without splitting a character.
    return c == u'\t' || (c > 0x20 && c < 0x7F && !QChar::isLetterOrNumber(c));
}

} // namespace

bool Delimiters::isStandard() const
{
    return record == '\n' && escape == '\\' && field == ':' && value == ',';
}

QString recordTypeName(RecordType type)
{
    return QString::fromUtf16(TypeNames[int(type)]);
}

QString recordTypeToken(RecordType type)
{
    return QString::fromUtf16(RecordTypePrefix) + recordTypeName(type);
}

// Case is ignored in the prefix and in the name, so "DSRECTYPESTANDARD:users" gives Users; a bare
// "Users" without the prefix gives nothing.
std::optional<RecordType> recordTypeFromToken(QStringView token)
{
    const QStringView prefix(RecordTypePrefix);
    if (!token.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView name = token.sliced(prefix.size());
    for (int i = 0; i < RecordTypeCount; ++i) {
        if (name.compare(QStringView(TypeNames[i]), Qt::CaseInsensitive) == 0)
            return RecordType(i);
    }
    return std::nullopt;
}

QString standardAttribute(QStringView name)
{
    return QString::fromUtf16(StandardPrefix) + name.toString();
}

QString recordNameAttribute()
{
    return standardAttribute(u"RecordName");
}

QString FileError::text() const
{
    return QStringLiteral("line %1: %2").arg(line).arg(message);
}

bool parseHeader(QStringView line, Header* header, QString* error)
{
    // The six leading tokens are split off; the attribute names are taken one by one, and only once their number
    // is known to match the count, so that a header of millions of blanks or names costs nothing to refuse.
    qsizetype leadEnd = -1;
    // Looks for the sixth blank. The loop must stop once a blank is missing: leadEnd is then -1,
    // and another search would begin again at the start of the line.
    for (int k = 0; k < 6 && (k == 0 || leadEnd >= 0); ++k)
        leadEnd = line.indexOf(u' ', leadEnd + 1);
    const QList<QStringView> tokens = (leadEnd < 0 ? line : line.first(leadEnd)).split(u' ');
    const QStringView names = leadEnd < 0 ? QStringView() : line.sliced(leadEnd + 1);
    // Empty names count too: a blank at the end of the line, or two in a row, adds a name that the
    // loop below then refuses for lack of a prefix.
    const qsizetype nameCount = leadEnd < 0 ? 0 : names.count(u' ') + 1;
    if (tokens.size() < 6) {
        *error = QStringLiteral("the header is incomplete: it must hold four character codes (such as "
                                "\"0x0A 0x5C 0x3A 0x2C\"), a record type and an attribute count");
        return false;
    }
    char16_t codes[4];
    for (int i = 0; i < 4; ++i) {
        if (!readCode(tokens[i], &codes[i])) {
            *error = QStringLiteral("\"%1\" is not a character code; a directory import header begins with four "
                                    "codes such as \"0x0A 0x5C 0x3A 0x2C\"")
                         .arg(tokens[i]);
            return false;
        }
    }
    Header h;
    if (codes[0] != u'\n' && codes[0] != u'\r') {
        *error = QStringLiteral("the record delimiter %1 is neither a line feed (0x0A) nor a carriage return (0x0D)")
                     .arg(tokens[0]);
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        if (!usableSeparator(codes[i])) {
            *error = QStringLiteral("%1 cannot serve as a separator or escape character").arg(tokens[i]);
            return false;
        }
    }
    h.delimiters = Delimiters{char(codes[0]), char(codes[1]), char(codes[2]), char(codes[3])};
    const Delimiters& d = h.delimiters;
    // decodeField tests for the escape first, so a separator equal to it would never split
    // anything. The record delimiter needs no such test, as usableSeparator refuses both line ends
    // for the other three.
    if (d.escape == d.field || d.escape == d.value) {
        *error = QStringLiteral("the escape character must differ from the field and value separators");
        return false;
    }
    const std::optional<RecordType> type = recordTypeFromToken(tokens[4]);
    if (!type) {
        *error = QStringLiteral("unknown record type \"%1\"; this directory holds dsRecTypeStandard:Users, Groups, "
                                "Computers and ComputerGroups")
                     .arg(tokens[4]);
        return false;
    }
    h.type = *type;
    bool ok = false;
    const QStringView countToken = tokens[5];
    const qsizetype count = countToken.toLongLong(&ok);
    // toLongLong accepts a sign, so "+3" and "-0" have to be refused by their first character.
    if (!ok || count < 0 || countToken.startsWith(u'+') || countToken.startsWith(u'-')) {
        *error = QStringLiteral("the attribute count \"%1\" is not a number").arg(countToken);
        return false;
    }
    if (count != nameCount) {
        *error = QStringLiteral("the header announces %1 attributes but names %2").arg(count).arg(nameCount);
        return false;
    }
    bool hasRecordName = false;
    const QString recordName = recordNameAttribute();
    h.attributes.reserve(nameCount);
    qsizetype i = 5;
    for (const QStringView token : names.tokenize(u' ')) {
        // Splitting an empty text still yields one empty token, which is not to be judged as a
        // name when the header announces none.
        if (nameCount == 0)
            break;
        ++i;
        QString attribute;
        // The prefix is matched in any case but stored in its fixed spelling, while the rest is
        // kept as given: "DSATTRTYPESTANDARD:RealName" becomes "dsAttrTypeStandard:RealName". The
        // exact comparison with recordName below relies on this.
        if (token.startsWith(QStringView(StandardPrefix), Qt::CaseInsensitive))
            attribute =
                QString::fromUtf16(StandardPrefix) + token.sliced(QStringView(StandardPrefix).size()).toString();
        else if (token.startsWith(QStringView(NativePrefix), Qt::CaseInsensitive))
            attribute = QString::fromUtf16(NativePrefix) + token.sliced(QStringView(NativePrefix).size()).toString();
        else {
            *error = QStringLiteral("attribute %1, \"%2\", is neither a dsAttrTypeStandard: nor a dsAttrTypeNative: "
                                    "name")
                         .arg(i - 5)
                         .arg(token);
            return false;
        }
        hasRecordName = hasRecordName || attribute == recordName;
        h.attributes.append(attribute);
    }
    if (!hasRecordName) {
        *error = QStringLiteral("the header names no dsAttrTypeStandard:RecordName attribute, so its records "
                                "cannot be told apart");
        return false;
    }
    *header = std::move(h);
    return true;
}

// The count is taken from the list itself, so it agrees with the names that follow, as parseHeader
// demands. Each name brings its own blank, so a header without attributes ends at the count.
QString headerLine(const Header& header)
{
    const Delimiters& d = header.delimiters;
    QString line =
        QStringList{codeToken(d.record), codeToken(d.escape),          codeToken(d.field),
                    codeToken(d.value),  recordTypeToken(header.type), QString::number(header.attributes.size())}
            .join(u' ');
    for (const QString& attribute : header.attributes)
        line += u' ' + attribute;
    return line;
}

// The fixed characters pass whatever the header says, and its own delimiters are added to them:
// with "|" as the field separator, both "|" and ":" may follow an escape.
bool canFollowEscape(char c, const Delimiters& d)
{
    switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ',':
    case ':':
    case ';':
        return true;
    default:
        return c == d.escape || c == d.field || c == d.value || c == d.record;
    }
}

// A line end stays in the output as itself behind a backslash, so a reader must not take every
// line feed for the end of a record. The value "a,b:c" becomes "a\,b\:c".
void appendEscaped(QByteArray& out, QByteArrayView value)
{
    for (const char c : value) {
        switch (c) {
        case '\\':
        case ':':
        case ',':
        case '\n':
        case '\r':
            out += '\\';
            break;
        default:
            break;
        }
        out += c;
    }
}

QByteArray escapedField(const QStringList& values)
{
    QByteArray out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        // Commas inside a value are escaped here, so the bare ones added between values are the
        // only ones decodeField splits at.
        appendEscaped(out, values[i].toUtf8());
    }
    return out;
}

QStringList decodeField(QByteArrayView field, const Delimiters& d)
{
    QStringList values;
    // An empty field has no values, rather than one empty value. Otherwise each separator makes
    // one more, so "a,," gives "a" and two empty values.
    if (field.isEmpty())
        return values;
    QByteArray current;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Whatever follows an escape is taken literally. An escape that ends the field has nothing
        // to protect and is kept as a character.
        if (c == d.escape && i + 1 < field.size()) {
            current += field[++i];
        } else if (c == d.value) {
            values.append(utf8Text(current));
            current.clear();
        } else {
            current += c;
        }
    }
    values.append(utf8Text(current));
    return values;
}

QByteArray firstValue(QByteArrayView field)
{
    const qsizetype n = field.size();
    const char* s = field.data();
    qsizetype end = 0;
    bool escaped = false;
    // The first pass only looks for the first bare comma and notes whether an escape was met, so a
    // field without one is copied in a single step.
    while (end < n && s[end] != ',') {
        if (s[end] == '\\') {
            escaped = true;
            ++end;
        }
        ++end;
    }
    if (!escaped)
        return QByteArray(s, qMin(end, n));
    QByteArray out;
    // Copies again from the start, dropping the escapes: for "a\,b,c" the comma behind the
    // backslash is taken, the next one ends the loop, and the result is "a,b".
    for (qsizetype i = 0; i < n && s[i] != ','; ++i) {
        if (s[i] == '\\' && i + 1 < n)
            ++i;
        out += s[i];
    }
    return out;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            memcpy(&word, s + i, 8);
            // The mask holds the top bit of each byte, which ASCII never sets. A hit only ends the
            // fast run; the bytes are then judged singly.
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        char32_t code;
        // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only codes past
        // U+10FFFF, so they are refused along with stray continuation bytes. Two-byte codes
        // therefore need no range check below.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms, surrogates and codes past the end of Unicode: E0 80 80 decodes
        // to 0, below 0x800, and ED A0 80 to 0xD800.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// The bytes are judged as a whole, so a single invalid sequence has all of them read as Latin-1.
// That reading cannot fail, as each byte is a character there: a lone E9 becomes C3 A9.
QByteArray toUtf8Text(const QByteArray& bytes)
{
    if (isValidUtf8(bytes))
        return bytes;
    return QString::fromLatin1(bytes).toUtf8();
}

QString utf8Text(QByteArrayView bytes)
{
    // QString::fromUtf8 drops a leading U+FEFF; this decoder keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

} // namespace ds
