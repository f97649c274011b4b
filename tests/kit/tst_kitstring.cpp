/*
 * Checks text functions on positions, pieces, comparison, case and number conversion against
 * tables of inputs and expected results. Qt Test runs a slot's _data partner first, which declares
 * the columns and fills the rows, then calls the slot once per row, where QFETCH reads the values
 * back by column name. A row's values therefore have to stand in the order and types of its
 * columns. The emoji shared by several tables takes two UTF-16 units, so a function that counts or
 * cuts by unit instead of by character fails those rows.
 */
#include "kit/KitString.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kit;

namespace {
// A character outside the BMP: two UTF-16 units, one character.
const QString kEmoji = QString::fromUcs4(U"\U0001F600", 1);

// One table row per call, so that each row stays on one line.
template <typename... Values> void row(const char* name, const Values&... values)
{
    (QTest::newRow(name) << ... << values);
}
} // namespace

class TestKitString : public QObject
{
    Q_OBJECT

private slots:
    void len_data();
    void len();
    void slices_data();
    void slices();
    void inStr_data();
    void inStr();
    void replace_data();
    void replace();
    void fields_data();
    void fields();
    void split_data();
    void split();
    void compare_data();
    void compare();
    void caseAndTrim_data();
    void caseAndTrim();
    void val_data();
    void val();
    void str_data();
    void str();
    // Has no _data partner, so it runs once: its arguments are of different types, which one typed
    // column could not hold.
    void strIntegers();
};

// Lengths are in characters: "a", the emoji and "b" fill four UTF-16 units but count as 3. A
// surrogate without its partner still counts as one, so U+D800 and "x" give 2.
void TestKitString::len_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("expected");
    row("empty", QString(), 0);
    row("ascii", "abc", 3);
    row("accented", "Müller", 6);
    row("emoji counts once", "a" + kEmoji + "b", 3);
    row("lone surrogate counts once", QString(QChar(0xD800)) + "x", 2);
}

void TestKitString::len()
{
    QFETCH(QString, s);
    QFETCH(int, expected);
    QCOMPARE(Len(s), expected);
}

// Counts of zero or less give an empty string, and counts beyond the length give the whole string.
// In the emoji rows a count of 1 has to take both units; cutting by unit would leave half a
// surrogate pair.
void TestKitString::slices_data()
{
    // fn: L = Left(s, a), R = Right(s, a)
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("a");
    QTest::addColumn<QString>("expected");
    row("Left some", "L", "abcdef", 2, "ab");
    row("Left zero", "L", "abc", 0, "");
    row("Left negative", "L", "abc", -1, "");
    row("Left oversized", "L", "abc", 10, "abc");
    row("Left keeps emoji whole", "L", kEmoji + "x", 1, kEmoji);
    row("Right some", "R", "abcdef", 2, "ef");
    row("Right zero", "R", "abc", 0, "");
    row("Right oversized", "R", "abc", 4, "abc");
    row("Right keeps emoji whole", "R", "x" + kEmoji, 1, kEmoji);
}

void TestKitString::slices()
{
    QFETCH(QString, fn);
    QFETCH(QString, s);
    QFETCH(int, a);
    QFETCH(QString, expected);
    // Every fn but "L" goes to Right, so a new kind of row needs its own branch here.
    const QString got = fn == "L" ? Left(s, a) : Right(s, a);
    QCOMPARE(got, expected);
    // The view forms cut at the same places.
    if (fn == "L")
        QCOMPARE(LeftView(s, a).toString(), expected);
    else if (fn == "R")
        QCOMPARE(RightView(s, a).toString(), expected);
}

// Positions are in characters from 1, and 0 means not found. A start below 1 acts as 1. An empty
// find gives 0, where QString::indexOf would report a match at the very start.
void TestKitString::inStr_data()
{
    // start 1 also checks the two-argument form gives the same.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("ci");
    row("found", 1, "abcabc", "c", 3);
    row("not found", 1, "abc", "x", 0);
    row("case differs", 1, "aBc", "b", 2);
    row("accented case", 1, "ÉCOLE", "école", 1);
    row("empty find", 1, "abc", "", 0);
    row("empty source", 1, "", "a", 0);
    row("start skips first", 2, "abcabc", "A", 4);
    row("start on match", 3, "abc", "c", 3);
    row("start past end", 4, "abc", "c", 0);
    row("start 0 is 1", 0, "abc", "a", 1);
    row("start negative", -5, "abc", "b", 2);
    // "b" is the third character but the fourth UTF-16 unit, so a result of 4 would mean that
    // units were counted.
    row("position after emoji", 1, kEmoji + "ab", "b", 3);
    // The start is in characters too: 2 is the first "a". Taken as a unit it would point into the
    // middle of the emoji.
    row("start after emoji", 2, kEmoji + "a" + kEmoji + "a", "a", 2);
    row("longer find", 1, "ab", "abc", 0);
}

void TestKitString::inStr()
{
    QFETCH(int, start);
    QFETCH(QString, s);
    QFETCH(QString, find);
    QFETCH(int, ci);
    QCOMPARE(InStr(start, s, find), ci);
    if (start == 1)
        QCOMPARE(InStr(s, find), ci);
}

// Each row holds two results for the same input: first for Replace, which changes one match, and
// all for ReplaceAll. Matching ignores case, and an empty find leaves the source as it is.
void TestKitString::replace_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("all");
    row("mixed case", "aXbxc", "x", "-", "a-bxc", "a-b-c");
    row("not found", "abc", "z", "-", "abc", "abc");
    row("empty find", "abc", "", "-", "abc", "abc");
    row("empty source", "", "a", "-", "", "");
    row("delete", "a b c", " ", "", "ab c", "abc");
    // The search goes on after the end of a match: "aaaa" holds "aa" at the first and third
    // character, so two replacements give "bb".
    row("no overlap", "aaaa", "aa", "b", "baa", "bb");
    // Inserted text is not searched again. Otherwise the "a" within each new "aa" would match once
    // more and the replacing would not end.
    row("with holds find", "aXa", "a", "aa", "aaXa", "aaXaa");
    row("umlaut case", "Ä ä", "ä", "ae", "ae ä", "ae ae");
    row("longer find", "ab", "abc", "-", "ab", "ab");
}

void TestKitString::replace()
{
    QFETCH(QString, s);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(QString, first);
    QFETCH(QString, all);
    QCOMPARE(Replace(s, find, with), first);
    QCOMPARE(ReplaceAll(s, find, with), all);
}

// An empty source has no fields at all, and an empty separator makes the whole source one field.
// Both differ from Split, whose rows give one empty string for the first and single characters for
// the second.
void TestKitString::fields_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("fields");
    row("empty source has no fields", "", ",", QStringList());
    row("empty source and separator", "", "", QStringList());
    row("empty separator is whole", "a,b", "", QStringList{"a,b"});
    row("no separator", "abc", ",", QStringList{"abc"});
    row("three", "a,b,c", ",", QStringList{"a", "b", "c"});
    row("empty middle", "a,,c", ",", QStringList{"a", "", "c"});
    row("only separator", ",", ",", QStringList{"", ""});
    row("trailing separator", "a,", ",", QStringList{"a", ""});
    row("case-insensitive separator", "aXbxc", "x", QStringList{"a", "b", "c"});
    // The match takes the first two letters, leaving an empty field before it and "a" after it.
    row("no overlap", "aaa", "aa", QStringList{"", "a"});
    row("long separator", "k = v = w", " = ", QStringList{"k", "v", "w"});
    row("tab", "Ann\tLee\t", "\t", QStringList{"Ann", "Lee", ""});
}

void TestKitString::fields()
{
    QFETCH(QString, s);
    QFETCH(QString, sep);
    QFETCH(QStringList, fields);
    QCOMPARE(CountFields(s, sep), int(fields.size()));
    for (int n = 1; n <= fields.size(); ++n)
        QCOMPARE(NthField(s, sep, n), fields[n - 1]);
    // Fields are numbered from 1, and numbers outside the range give an empty string. For an empty
    // source the last of these checks asks for field 1. QCOMPARE takes null and empty strings as
    // equal, so either passes.
    QCOMPARE(NthField(s, sep, 0), QString());
    QCOMPARE(NthField(s, sep, -1), QString());
    QCOMPARE(NthField(s, sep, int(fields.size()) + 1), QString());
}

// An empty source gives a list of one empty string, not an empty list, even when the delimiter is
// empty as well.
void TestKitString::split_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("delim");
    QTest::addColumn<QStringList>("expected");
    row("empty source", "", ",", QStringList{""});
    row("empty source and delimiter", "", "", QStringList{""});
    row("characters", "abc", "", QStringList{"a", "b", "c"});
    row("characters keep emoji", "a" + kEmoji, "", QStringList{"a", kEmoji});
    row("plain", "a,b", ",", QStringList{"a", "b"});
    row("case-insensitive", "aXbxc", "x", QStringList{"a", "b", "c"});
    row("trailing", "a,", ",", QStringList{"a", ""});
    row("multi-character", "a::b:c", "::", QStringList{"a", "b:c"});
}

void TestKitString::split()
{
    QFETCH(QString, s);
    QFETCH(QString, delim);
    QFETCH(QStringList, expected);
    QCOMPARE(Split(s, delim), expected);
}

// The column exact is the result of StrComp in mode 0, text the one in mode 1, which ignores case
// as Same does.
void TestKitString::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addColumn<int>("exact");
    QTest::addColumn<int>("text");
    row("equal", "abc", "abc", true, 0, 0);
    row("case only", "abc", "ABC", true, 1, 0);
    row("accented case", "élodie", "ÉLODIE", true, 1, 0);
    row("less", "a", "b", false, -1, -1);
    // The two modes disagree here: "B" (0x42) comes before "a" (0x61) by code, but after it once
    // case is ignored.
    row("upper sorts first exactly", "B", "a", false, -1, 1);
    row("prefix", "ab", "abc", false, -1, -1);
    row("sharp s is not ss", "straße", "STRASSE", false, 1, 1);
    row("empty", "", "", true, 0, 0);
    row("empty first", "", "a", false, -1, -1);
    // By code point U+FF5E comes before U+1F600. Comparing UTF-16 units would turn the order
    // round, since the emoji begins with the unit 0xD83D.
    row("code point order beyond BMP", QString(QChar(0xFF5E)), kEmoji, false, -1, -1);
}

void TestKitString::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QFETCH(int, exact);
    QFETCH(int, text);
    QCOMPARE(Same(a, b), same);
    QCOMPARE(Same(b, a), same);
    QCOMPARE(StrComp(a, b, 0), exact);
    // Swapping the arguments must flip the sign. As the expected values are -1, 0 and 1, returning
    // some other negative or positive number fails.
    QCOMPARE(StrComp(b, a, 0), -exact);
    QCOMPARE(StrComp(a, b, 1), text);
    QCOMPARE(StrComp(b, a, 1), -text);
}

void TestKitString::caseAndTrim_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");
    // Uppercasing can lengthen the text: the one character "ß" becomes "SS".
    row("upper", "U", "Müller ß", "MÜLLER SS");
    row("lower", "L", "ÀÉÎ Ann", "àéî ann");
    row("title words", "T", "the QUICK fox", "The Quick Fox");
    row("title hyphen", "T", "anne-marie", "Anne-Marie");
    row("title apostrophe", "T", "o'brien", "O'brien");
    row("title curly apostrophe", "T", "O’NEIL", "O’neil");
    row("title all caps", "T", "MCDONALD", "Mcdonald");
    // A quote before a word does not use up its capital, while an apostrophe inside a word, as in
    // "O'brien", does not start a new one.
    row("title quotes", "T", "'quoted' word", "'Quoted' Word");
    // A digit counts as the start of the word, so the letters after it become lower case.
    row("title digits", "T", "3RD street", "3rd Street");
    row("title accented", "T", "élodie ÉCOLE", "Élodie École");
    row("title blanks kept", "T", "  a\tb  ", "  A\tB  ");
    row("title empty", "T", "", "");
    row("trim", "Trim", " \t\r\n a b \n\r\t ", "a b");
    row("trim no-break space", "Trim", "\u00A0a\u00A0", "a");
    row("trim all blank", "Trim", " \t ", "");
}

void TestKitString::caseAndTrim()
{
    QFETCH(QString, fn);
    QFETCH(QString, s);
    QFETCH(QString, expected);
    // Any fn other than "U", "L" and "T" ends up at Trim.
    const QString got = fn == "U" ? Uppercase(s) : fn == "L" ? Lowercase(s) : fn == "T" ? Titlecase(s) : Trim(s);
    QCOMPARE(got, expected);
}

// Val reads the longest start of the text that forms a number and ignores the rest; with no number
// there it gives 0. Expected values are written as doubles (0.0, not 0) because Qt Test checks a
// value's type against its column.
void TestKitString::val_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<double>("expected");
    row("empty", "", 0.0);
    row("word", "abc", 0.0);
    row("integer", "12", 12.0);
    row("leading blanks and tail", " \t 12abc", 12.0);
    row("negative fraction", "-3.5", -3.5);
    row("plus", "+7", 7.0);
    row("exponent", "1e3", 1000.0);
    row("negative exponent", "1.5E-2", 0.015);
    // An exponent mark counts only with digits after it, so "1e" reads as 1 and "2e+x" as 2.
    row("bare exponent mark", "1e", 1.0);
    row("exponent sign only", "2e+x", 2.0);
    row("leading point", "-.5", -0.5);
    row("trailing point", "5.", 5.0);
    row("point only", ".", 0.0);
    row("sign only", "-", 0.0);
    row("blank after sign", "- 5", 0.0);
    row("thousands comma stops", "1,000", 1.0);
    row("second point stops", "1.2.3", 1.2);
    row("hex", "&hFF", 255.0);
    row("hex upper prefix", "&HfF", 255.0);
    row("hex 32 bits", "&hFFFFFFFF", 4294967295.0);
    row("hex no digits", "&h", 0.0);
    row("octal", "&o17", 15.0);
    row("octal stops at 8", "&o78", 7.0);
    row("binary", "&b101", 5.0);
    row("binary stops at 2", "&b1012", 5.0);
    row("unknown prefix", "&x1", 0.0);
    row("C hex is 0", "0x1F", 0.0);
    row("inf word", "inf", 0.0);
    row("nan word", "nan", 0.0);
    row("non-ASCII digit", "\u0663", 0.0);
    row("overflow", "1e999", std::numeric_limits<double>::infinity());
    row("negative overflow", "-1e999", -std::numeric_limits<double>::infinity());
    // Digits and exponent have to be weighed together: 1 with 400 zeros is 1e400, and e-50 brings
    // it to 1e350, still beyond the largest double of about 1.8e308.
    row("overflow by digits", "1" + QString(400, u'0') + "e-50", std::numeric_limits<double>::infinity());
    row("underflow", "1e-999", 0.0);
    // The mirror case: the 1 stands at the 401st decimal place, so e50 makes it 1e-351, below the
    // smallest double above zero.
    row("underflow by zeros", "0." + QString(400, u'0') + "1e50", 0.0);
}

void TestKitString::val()
{
    QFETCH(QString, s);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, so the last bits are not checked. An
    // expected 0 has to be met exactly, though its sign is not.
    QCOMPARE(Val(s), expected);
}

// Fractions are rounded to seven significant digits, and turn to exponent form when the whole part
// needs more: 1234567.8 gives "1234568", but 12345678.9 gives "1.234568e+07". The 32-bit maximum
// keeps its ten digits because it is a whole number, while 1e15 is already written with an
// exponent.
void TestKitString::str_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    row("integral", 1025.0, "1025");
    row("negative integral", -3.0, "-3");
    row("32-bit max", 4294967295.0, "4294967295");
    row("zero", 0.0, "0");
    row("negative zero", -0.0, "0");
    row("tenth", 0.1, "0.1");
    row("no trailing zeros", 100.25, "100.25");
    row("seven digits", 3.14159265, "3.141593");
    row("rounds to integer digits", 1234567.8, "1234568");
    row("large fraction", 12345678.9, "1.234568e+07");
    row("huge integral", 1e15, "1e+15");
    row("small", 2.5e-5, "2.5e-05");
    row("sum", 0.1 + 0.2, "0.3");
    row("nan", std::nan(""), "nan");
    row("minus infinity", -std::numeric_limits<double>::infinity(), "-inf");
}

void TestKitString::str()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Str(value), expected);
}

void TestKitString::strIntegers()
{
    // This is -(2^53 + 1), which a double cannot hold, so the digits survive only if integers are
    // not converted to double on the way.
    QCOMPARE(Str(qint64(-9007199254740993)), QString("-9007199254740993"));
    QCOMPARE(Str(42), QString("42"));
    // The largest unsigned value does not fit a signed 64-bit integer, so it needs an unsigned
    // path of its own.
    QCOMPARE(Str(std::numeric_limits<quint64>::max()), QString("18446744073709551615"));
    QCOMPARE(Str(Val("1025")), QString("1025"));
}

QTEST_GUILESS_MAIN(TestKitString)
#include "tst_kitstring.moc"
