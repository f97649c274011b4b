#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The directory import file: a header line that declares the separator characters, the record type and the
// attribute names, then one record per line. The directory keeps its own records in the standard form
// "0x0A 0x5C 0x3A 0x2C" (line feed, backslash, colon, comma). Files are handled as UTF-8 bytes: every character
// with a meaning in the format is ASCII, so records are read, kept and written without being decoded, and a record
// that is already in the standard form is kept as the very bytes it was read as.
namespace ds {

// The four characters that the first four tokens of a header declare.
struct Delimiters
{
    char record = '\n';
    char escape = '\\';
    char field = ':';
    char value = ',';

    bool isStandard() const;
};

enum class RecordType { Users, Groups, Computers, ComputerGroups };
inline constexpr int RecordTypeCount = 4;

// "Users", "Groups", "Computers", "ComputerGroups".
QString recordTypeName(RecordType type);
// "dsRecTypeStandard:Users" and so on.
QString recordTypeToken(RecordType type);
std::optional<RecordType> recordTypeFromToken(QStringView token);

inline constexpr auto StandardPrefix = u"dsAttrTypeStandard:";
inline constexpr auto NativePrefix = u"dsAttrTypeNative:";
QString standardAttribute(QStringView name);
// The attribute every record is found by: its first value is the record's name.
QString recordNameAttribute();

struct Header
{
    Delimiters delimiters;
    RecordType type = RecordType::Users;
    // One token per field, in field order. A prefix without a name ("dsAttrTypeStandard:") is a column that
    // belongs to no attribute; the same attribute may be named more than once.
    QStringList attributes;
};

// A reason to refuse a whole file, with the line (counted from 1) where it was found.
struct FileError
{
    qsizetype line = 0;
    QString message;

    QString text() const;
};

// Reads a header line (without its line end). The message names what is wrong.
bool parseHeader(QStringView line, Header* header, QString* error);
// The header line for a header, without a line end.
QString headerLine(const Header& header);

// Characters that an escape may make literal: the escape itself, the declared separators and every character
// that any header may declare as one (tab, line feed, carriage return, comma, colon, semicolon). An escape before
// anything else is a broken escape, because the format gives it no meaning.
bool canFollowEscape(char c, const Delimiters& delimiters);

// Appends a value in the standard escaped form: backslash, colon, comma, line feed and carriage return get a
// backslash before them.
void appendEscaped(QByteArray& out, QByteArrayView value);
QByteArray escapedField(const QStringList& values);

// The values of a field written with the given delimiters. An empty field has no value.
QStringList decodeField(QByteArrayView field, const Delimiters& delimiters = {});
// The first value of a field in the standard form, unescaped, as UTF-8.
QByteArray firstValue(QByteArrayView standardField);

// Splits a record held in the standard form at its unescaped colons.
template <typename Out> void splitStandardFields(QByteArrayView line, Out& out)
{
    qsizetype start = 0;
    const qsizetype n = line.size();
    const char* s = line.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == ':') {
            out.push_back(QByteArrayView(s + start, i - start));
            start = i + 1;
        }
    }
    out.push_back(QByteArrayView(s + start, n - start));
}

// A file's bytes as UTF-8: unchanged when they are valid UTF-8 (a byte-order mark stays, for the file's reader to
// take), else read as ISO Latin 1 and converted.
QByteArray toUtf8Text(const QByteArray& bytes);

// The text of UTF-8 bytes, every character kept: a U+FEFF at their start is a character of a value or a name, not a
// byte-order mark (only the file's reader takes the one at the very start of a file for a mark).
QString utf8Text(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

} // namespace ds
