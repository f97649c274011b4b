/*
 * Text functions whose positions start at 1 and count code points, on QStrings that are indexed in
 * UTF-16 units. Positions and lengths are converted on the way in and out by unitOffset, charCount
 * and position, so the searches themselves run on units. Searching, replacing and splitting ignore
 * case. Val reads the number at the start of a text, with tooLarge settling what a double cannot
 * hold, and Str writes numbers as text.
 */
#include "kit/KitString.h"

#include <cmath>

namespace kit {

namespace {

// Character positions are code points, QString offsets are UTF-16 units. These
// two helpers translate between them; a lone surrogate counts as one character.
qsizetype unitOffset(QStringView s, qsizetype from, qsizetype chars)
{
    // In "a", a surrogate pair and "b", two characters from 0 end at unit 3. Asking for more
    // characters than are left stops at the end.
    qsizetype i = from;
    const qsizetype n = s.size();
    while (chars > 0 && i < n) {
        if (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate())
            ++i;
        ++i;
        --chars;
    }
    return i;
}

// Only units before the limit are looked at, so a limit inside a pair counts its first half as one
// character.
qsizetype charCount(QStringView s, qsizetype units)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < units; ++i) {
        if (s[i].isHighSurrogate() && i + 1 < units && s[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Turns the result of indexOf into a position: -1 becomes 0, and unit 3 after "a" and a pair
// becomes 3, as two characters come before it.
int position(QStringView s, qsizetype unitIndex)
{
    return unitIndex < 0 ? 0 : int(charCount(s, unitIndex)) + 1;
}

int inStr(int start, const QString& s, const QString& find, Qt::CaseSensitivity cs)
{
    if (find.isEmpty())
        return 0;
    // A start below 1 reads as 1. The position returned still counts from the start of the text,
    // not from here.
    const qsizetype from = unitOffset(s, 0, start < 1 ? 0 : start - 1);
    if (start > 1 && from >= s.size())
        return 0;
    return position(s, s.indexOf(find, from, cs));
}

QString replaceFirst(const QString& s, const QString& find, const QString& with, Qt::CaseSensitivity cs)
{
    if (find.isEmpty())
        return s;
    const qsizetype at = s.indexOf(find, 0, cs);
    if (at < 0)
        return s;
    // Qt matches without regard to case unit by unit, so the match is as long as find.
    return s.left(at) + with + s.mid(at + find.size());
}

QString replaceAll(const QString& s, const QString& find, const QString& with, Qt::CaseSensitivity cs)
{
    if (find.isEmpty())
        return s;
    // The copy is needed because replace changes its object. Text put in is not searched again, so
    // a replacement may contain find.
    return QString(s).replace(find, with, cs);
}

// For a well-formed decimal number that a double cannot hold: whether it is too
// large (rather than too small), from the position of its first significant digit.
bool tooLarge(const QByteArray& number)
{
    // magnitude is the power of ten just above the number before its exponent: 3 for "123", -2 for
    // "0.001". "1e400" gives 1 + 400 and is too large; "1e-400" gives 1 - 400 and is too small.
    qsizetype i = number.startsWith('-') || number.startsWith('+') ? 1 : 0;
    const auto digit = [&] { return i < number.size() && number[i] >= '0' && number[i] <= '9'; };
    qint64 magnitude = 0;
    bool significant = false;
    for (; digit(); ++i) {
        significant = significant || number[i] != '0';
        magnitude += significant;
    }
    if (i < number.size() && number[i] == '.') {
        // Each zero between the point and the first other digit lowers the magnitude by one;
        // digits after that one do not change it.
        for (++i; digit() && !significant; ++i) {
            significant = number[i] != '0';
            magnitude -= !significant;
        }
        while (digit())
            ++i;
    }
    qint64 exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        const bool negative = ++i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;
        // The cap keeps a very long exponent from overflowing while still deciding the sign of the
        // sum.
        for (; digit(); ++i)
            exponent = qMin<qint64>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        exponent = negative ? -exponent : exponent;
    }
    return significant && magnitude + exponent > 0;
}

bool isWordChar(char32_t c)
{
    // Marks count, so that a letter followed by a separate combining accent does not end its word.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019';
}

} // namespace

int Len(const QString& s)
{
    return int(charCount(s, s.size()));
}

QString Left(const QString& s, int n)
{
    return n <= 0 ? QString() : s.left(unitOffset(s, 0, n));
}

QString Right(const QString& s, int n)
{
    return n <= 0 ? QString() : s.right(RightView(s, n).size());
}

// The views returned here and by RightView point into the caller's text and must not outlive it.
QStringView LeftView(QStringView s, int n)
{
    return n <= 0 ? QStringView() : s.left(unitOffset(s, 0, n));
}

QStringView RightView(QStringView s, int n)
{
    if (n <= 0)
        return QStringView();
    qsizetype i = s.size();
    // Walks back from the end, so the cost grows with n and not with the length of the text.
    while (n > 0 && i > 0) {
        --i;
        if (s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())
            --i;
        --n;
    }
    return s.mid(i);
}

int InStr(const QString& s, const QString& find)
{
    return inStr(1, s, find, Qt::CaseInsensitive);
}

int InStr(int start, const QString& s, const QString& find)
{
    return inStr(start, s, find, Qt::CaseInsensitive);
}

QString Replace(const QString& s, const QString& find, const QString& with)
{
    return replaceFirst(s, find, with, Qt::CaseInsensitive);
}

QString ReplaceAll(const QString& s, const QString& find, const QString& with)
{
    return replaceAll(s, find, with, Qt::CaseInsensitive);
}

int CountFields(const QString& s, const QString& sep)
{
    if (s.isEmpty())
        return 0;
    if (sep.isEmpty())
        return 1;
    // Fields are one more than separators, empty ones included: "a,b,,c" has 4 and "a," has 2.
    // Matches do not overlap, since each search starts behind the last.
    int count = 1;
    for (qsizetype at = s.indexOf(sep, 0, Qt::CaseInsensitive); at >= 0;
         at = s.indexOf(sep, at + sep.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

QString NthField(const QString& s, const QString& sep, int n)
{
    if (n < 1 || s.isEmpty())
        return QString();
    if (sep.isEmpty())
        return n == 1 ? s : QString();
    // For field 3 of "a,b,,c" two separators are passed and from is 4, where the next one stands,
    // so the field is empty. A field that does not exist gives empty text too. The scan starts
    // over on each call, so Split suits a walk through many fields better.
    qsizetype from = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype at = s.indexOf(sep, from, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        from = at + sep.size();
    }
    const qsizetype end = s.indexOf(sep, from, Qt::CaseInsensitive);
    return s.mid(from, end < 0 ? -1 : end - from);
}

QStringList Split(const QString& s, const QString& delim)
{
    QStringList parts;
    // Empty text gives one empty part here, whereas CountFields gives 0 for it.
    if (s.isEmpty()) {
        parts.append(QString());
        return parts;
    }
    // No delimiter means one part for each character, with surrogate pairs kept whole; CountFields
    // sees a single field in that case.
    if (delim.isEmpty()) {
        for (qsizetype i = 0; i < s.size();) {
            const qsizetype next = unitOffset(s, i, 1);
            parts.append(s.mid(i, next - i));
            i = next;
        }
        return parts;
    }
    qsizetype from = 0;
    for (qsizetype at = s.indexOf(delim, 0, Qt::CaseInsensitive); at >= 0;
         at = s.indexOf(delim, from, Qt::CaseInsensitive)) {
        parts.append(s.mid(from, at - from));
        from = at + delim.size();
    }
    parts.append(s.mid(from));
    return parts;
}

bool Same(const QString& a, const QString& b)
{
    // The comparison folds unit by unit, so texts of different lengths never compare equal.
    return a.size() == b.size() && QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

int StrComp(const QString& a, const QString& b, int mode)
{
    // Any other mode ignores case by folding both texts first and then comparing them in mode 0.
    if (mode != 0)
        return StrComp(a.toCaseFolded(), b.toCaseFolded(), 0);
    // UTF-16 unit order differs from code point order only where a surrogate
    // meets a unit in U+E000..U+FFFF; lift the surrogates above those.
    const auto rank = [](char16_t u) { return u >= 0xD800 ? (u >= 0xE000 ? u - 0x800 : u + 0x2000) : u; };
    // U+FFFF ranks as 0xF7FF and the surrogate 0xD800 as 0xF800, so U+10000 sorts after U+FFFF
    // although its first unit is the smaller one.
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return rank(a[i].unicode()) < rank(b[i].unicode()) ? -1 : 1;
    }
    // With all shared units equal, the shorter text goes first.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QString Uppercase(const QString& s)
{
    return s.toUpper();
}

QString Lowercase(const QString& s)
{
    return s.toLower();
}

QString Lowercase(QString&& s)
{
    // The caller gives its text up, which lets Qt reuse the buffer.
    return std::move(s).toLower();
}

QString Titlecase(const QString& s)
{
    QString out;
    out.reserve(s.size());
    QString rest; // the rest of the current word, lowered at once so that
                  // mappings that change the length stay whole
    char32_t before = 0;
    char32_t beforeThat = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype next = unitOffset(s, i, 1);
        const QStringView piece = QStringView(s).mid(i, next - i);
        const char32_t c = piece.size() == 2 ? QChar::surrogateToUcs4(piece[0], piece[1]) : piece[0].unicode();
        // An apostrophe clears inWord, and a letter behind it resumes the word only if a letter
        // stood before it. So "don't" becomes "Don't", while in "'n'" the n follows a space and an
        // apostrophe and starts a word of its own.
        const bool continues = inWord || (isApostrophe(before) && QChar::isLetter(beforeThat) && QChar::isLetter(c));
        if (isWordChar(c) && !continues) {
            out += rest.toLower();
            rest.clear();
            const char32_t title = QChar::toTitleCase(c);
            out += QString::fromUcs4(&title, 1);
            inWord = true;
        } else if (isWordChar(c)) {
            rest += piece;
            inWord = true;
        } else if (isApostrophe(c) && inWord) {
            // The apostrophe goes to rest, not to out, because the letters before it still wait
            // there.
            rest += piece;
            inWord = false; // the word goes on only if a letter follows
        } else {
            out += rest.toLower();
            rest.clear();
            out += piece;
            inWord = false;
        }
        beforeThat = before;
        before = c;
        i = next;
    }
    // rest is otherwise written only when a new word or another character comes, so the last word
    // needs this.
    out += rest.toLower();
    return out;
}

QString Trim(const QString& s)
{
    return s.trimmed();
}

// Takes the longest number at the start and ignores what follows: "12abc" gives 12, and text
// without a number gives 0.
double Val(const QString& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    if (i + 1 < n && s[i] == u'&') {
        const char16_t kind = s[i + 1].toLower().unicode();
        const int base = kind == u'h' ? 16 : kind == u'o' ? 8 : kind == u'b' ? 2 : 0;
        if (base == 0)
            return 0;
        // "&HFF" gives 15 * 16 + 15 = 255. Summing in a double means long input loses precision
        // instead of wrapping. A character that is no digit takes the value of base, which ends
        // the loop, as does the 2 in "&b12".
        double value = 0;
        for (i += 2; i < n; ++i) {
            const char16_t c = s[i].unicode();
            const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                              : c >= u'a' && c <= u'f' ? c - u'a' + 10
                              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                       : base;
            if (digit >= base)
                break;
            value = value * base + digit;
        }
        return value;
    }
    const auto isDigit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    const qsizetype begin = i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool digits = false;
    while (isDigit(i)) {
        ++i;
        digits = true;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            digits = true;
        }
    }
    // A sign or point alone is no number, but ".5" and "5." are.
    if (!digits)
        return 0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (s[k] == u'+' || s[k] == u'-'))
            ++k;
        // The exponent counts only when a digit follows: "2em" and "2e+" both give 2, since i
        // stays before the "e".
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    const QByteArray number = QStringView(s).mid(begin, i - begin).toLatin1();
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    // Only a number out of range gets here: the text is well formed.
    if (!tooLarge(number))
        return 0;
    // "-1e400" gives minus infinity, while "1e-400" has already returned 0.
    return number.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
}

QString Str(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Whole numbers keep all their digits: 1234567890 would become "1.234568e+09" below. The limit
    // also keeps the cast within qint64.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 7);
}

QString Str(qint64 value)
{
    return QString::number(value);
}

} // namespace kit
