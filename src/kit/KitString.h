#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <concepts>

// The string functions the application's code is written against. They keep the
// conventions of the desktop framework it came from:
//   - positions count from 1, and 0 means "not found";
//   - lengths and positions count Unicode characters (code points): a character
//     outside the Basic Multilingual Plane, such as an emoji, counts once, and no
//     function ever cuts a surrogate pair in half;
//   - text is compared without regard to case unless a mode says otherwise.
//     Case-insensitive matching uses Unicode simple case folding, the same as
//     Qt::CaseInsensitive.
// None of them throws; out-of-range arguments are clamped or give an empty result.
namespace kit {

// Number of characters.
int Len(const QString& s);

// The first / last n characters; n <= 0 gives "", n beyond the length gives s.
QString Left(const QString& s, int n);
QString Right(const QString& s, int n);
// The same characters as a view into s, for text that is only read or appended.
QStringView LeftView(QStringView s, int n);
QStringView RightView(QStringView s, int n);

// Position (1-based) of the first occurrence of find in s at or after position
// start; 0 when there is none or find is empty. start < 1 is treated as 1.
int InStr(const QString& s, const QString& find);
int InStr(int start, const QString& s, const QString& find);

// Replace the first occurrence / every non-overlapping occurrence (left to right)
// of find. An empty find returns s unchanged.
QString Replace(const QString& s, const QString& find, const QString& with);
QString ReplaceAll(const QString& s, const QString& find, const QString& with);

// Fields of s separated by sep (matched without regard to case, occurrences taken
// left to right without overlap). An empty s has 0 fields; with an empty sep the
// whole of s is field 1 and the count is 1. NthField counts from 1 and gives ""
// for any n outside 1..CountFields.
int CountFields(const QString& s, const QString& sep);
QString NthField(const QString& s, const QString& sep, int n);

// The fields of s at delim (matched without regard to case). An empty delim
// splits into single characters; an empty s gives one empty element (unlike
// CountFields, which counts 0 fields in it).
QStringList Split(const QString& s, const QString& delim);

// Equality without regard to case.
bool Same(const QString& a, const QString& b);

// Three-way comparison giving -1, 0 or 1. Mode 0 is byte-exact (Unicode code
// point order, the same as comparing the UTF-8 bytes); any other mode compares
// without regard to case.
int StrComp(const QString& a, const QString& b, int mode);

QString Uppercase(const QString& s);
QString Lowercase(const QString& s);
// The same for a text the caller gives up: lowered where it stands when no one else shares it.
QString Lowercase(QString&& s);

// The first letter of each word in title case, every other letter in lower case.
// A word is a run of letters, digits and combining marks; an apostrophe (' or ’)
// between two letters belongs to the word. So "anne-marie o'brien" gives
// "Anne-Marie O'brien" and "MCDONALD" gives "Mcdonald".
QString Titlecase(const QString& s);

// Remove leading and trailing white space: blanks, tab, CR, LF, VT, FF and the
// Unicode space characters (QChar::isSpace).
QString Trim(const QString& s);

// The number at the start of s, after leading blanks and tabs: an optional sign,
// digits with an optional decimal point and an optional exponent ("1.5e3"), read
// in the C locale whatever the user's locale. "&h", "&o" and "&b" introduce
// hexadecimal, octal and binary digits. Reading stops at the first character
// that does not fit; when no digit is read the result is 0. A decimal number
// too large for a double gives infinity.
double Val(const QString& s);

// A number as text. Integral values below 10^15 in magnitude print as whole
// numbers ("1025", "-3", "4294967295"); other values with up to 7 significant
// digits and no trailing zeros ("0.1", "3.141593", "1.234568e+07").
// Not-a-number and infinities print as "nan", "inf" and "-inf".
QString Str(double value);
QString Str(qint64 value);
template <std::integral T>
requires(!std::same_as<T, bool>) QString Str(T value)
{
    return QString::number(value);
}

// A number's decimal digits ("-" before a negative one) in a buffer of their own, for loops that append numbers
// to texts and records without making a text of each.
class DecimalDigits
{
public:
    explicit DecimalDigits(qint64 number)
    {
        quint64 n = number < 0 ? quint64(0) - quint64(number) : quint64(number);
        do {
            m_units[--m_start] = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n > 0);
        if (number < 0)
            m_units[--m_start] = u'-';
    }
    QStringView view() const { return QStringView(m_units + m_start, Size - m_start); }

private:
    static constexpr qsizetype Size = 24;
    char16_t m_units[Size];
    qsizetype m_start = Size;
};

} // namespace kit
