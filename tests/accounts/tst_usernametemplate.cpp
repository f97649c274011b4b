// The user-name template language: every tag on a sample row, the repeat tag at its edges, case change, and the
// repeat numbering.

#include "AccountsTestSupport.h"

#include "accounts/RowTags.h"
#include "accounts/UserNameTemplate.h"

#include <QTest>

// Checks how the user-name template language turns a template and a person's values into a name.
// Most tests store a template in Module1::concformat, call ConcSub() and compare the returned
// text; a repeat tag comes back as the placeholder <r>, its number in Module1::urpt, and
// DisplayRepeat() later puts a running number in that place. Settings and side results travel
// through Module1's globals, so they must be set before the call and read after it. Because those
// globals outlive a test, init() calls freshAccounts() ahead of each test row.
class TestUserNameTemplate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row, not just once per function. The later tests count
    // on it: valuesAreData() expects names in their own letter case although caseChange() has by
    // then left a lower-case setting behind.
    void init() { freshAccounts(); }
    // Qt Test pairs a function with its table by the _data suffix and does not run the table as a
    // test of its own.
    void tags_data();
    void tags();
    void repeatTag_data();
    void repeatTag();
    void caseChange_data();
    void caseChange();
    void dupNumberBoxFollowsTheRepeatTag();
    void rowWithoutUserID();
    void displayRepeat_data();
    void displayRepeat();
    void valuesAreData_data();
    void charactersOutsideTheBasicPlane_data();
    void charactersOutsideTheBasicPlane();
    void valuesAreData();
};

// The sample person of the tables: Anna Maria Smith-Jones, uid 1025, group 7b, student ID 20231234.
void TestUserNameTemplate::tags_data()
{
    // QFETCH in tags() looks columns up by these names and types, so a column renamed or retyped
    // here must be changed there too.
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("cutHyphen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("initial template") << "<f0> <l0>" << false << "Anna Smith-Jones";
    QTest::newRow("<fn> <ln>") << "<fn>.<ln>" << false << "Anna.Smith-Jones";
    // A digit takes that many characters from the front, and a count beyond the value's length
    // gives all of it: Anna has four letters, so <f9> is Anna.
    QTest::newRow("<f1>..<f9>") << "<f1>|<f3>|<f9>" << false << "A|Ann|Anna";
    QTest::newRow("<l3>") << "<l3>" << false << "Smi";
    QTest::newRow("<m9> of a shorter value gives it whole") << "<m9>" << false << "Maria";
    // The digit 0 means the whole value, not zero characters.
    QTest::newRow("<m0> <m2>") << "<m0>/<m2>" << false << "Maria/Ma";
    QTest::newRow("<i0>") << "<i0>" << false << "1025";
    // The ID is first filled with zeros to ten digits, 1025 becoming 0000001025, and the tag then
    // counts from the right: three digits give 025, nine give 000001025.
    QTest::newRow("<i3> last of ten digits") << "<i3>" << false << "025";
    QTest::newRow("<i9>") << "<i9>" << false << "000001025";
    QTest::newRow("<d0>") << "<d0>" << false << "20231234";
    // Student IDs are counted from the end, unlike names and groups: 20231234 gives 1234, not
    // 2023.
    QTest::newRow("<d4> takes the last four") << "<d4>" << false << "1234";
    QTest::newRow("<g0> <g1>") << "<g0>-<g1>" << false << "7b-7";
    // The letter case of a tag only affects its recognition; the inserted value keeps its own
    // case.
    QTest::newRow("capital tags") << "<F0> <L2> <I0> <G0>" << false << "Anna Sm 1025 7b";
    // The cut comes before the counting. <l9> therefore finds only the five letters of Smith,
    // where the uncut name would have given Smith-Jon.
    QTest::newRow("hyphen cut: <ln> <l0> <l9>") << "<ln>|<l0>|<l9>" << true << "Smith|Smith|Smith";
    // A numbered tag has exactly one digit, so <f10> is not read as <f1> with something after it.
    QTest::newRow("two digits are no tag") << "<f10>" << false << "<f10>";
    QTest::newRow("capital <M0>") << "<M0>" << false << "Maria";
    QTest::newRow("unknown tags stay") << "<x0><uname><org>" << false << "<x0><uname><org>";
    QTest::newRow("short-name tags stay") << "<u0><s0><f#>" << false << "<u0><s0><f#>";
    QTest::newRow("empty template") << "" << false << "";
    QTest::newRow("literal text only") << "pupil" << false << "pupil";
    QTest::newRow("tag repeated") << "<f1><f1><l0>" << false << "AASmith-Jones";
    QTest::newRow("capital named tags") << "<FN>.<Ln>" << false << "Anna.Smith-Jones";
    // The outer < and > are plain text around a complete <f1>, and the unclosed <l2 at the end is
    // kept as typed.
    QTest::newRow("a stray < keeps the tags working") << "<<f1>><l2" << false << "<A><l2";
    QTest::newRow("an open tag at the end") << "<f1><l" << false << "A<l";
}

void TestUserNameTemplate::tags()
{
    QFETCH(QString, format);
    QFETCH(bool, cutHyphen);
    QFETCH(QString, expected);
    Module1::concformat = format;
    // Stands for the option that cuts the last name at its hyphen. ConcSub() reads it from the
    // global, not from an argument.
    Module1::rh = cutHyphen;
    QCOMPARE(Module1::ConcSub("Anna", "Maria", "Smith-Jones", 1025, "7b", "20231234"), expected);
    // No template in this table holds a repeat tag, so the count has to come out as 0.
    QCOMPARE(Module1::urpt, 0);
}

// Numbered tags count characters: a pair of UTF-16 units outside the basic plane is one, and is never cut.
void TestUserNameTemplate::charactersOutsideTheBasicPlane_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // This character lies above U+FFFF and takes two UTF-16 units, D83D and DE00. QString counts
    // it as length 2, so taking one unit for <f1> would leave half a character.
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("<f1> takes the pair") << "<f1>" << smile;
    QTest::newRow("<f2>") << "<f2>" << smile + "n";
    QTest::newRow("<d1> takes the pair from the end") << "<d1>" << smile;
    // The student ID is "127" and the pair. Counted from the end in characters, the last two are 7
    // and the pair, three units in all.
    QTest::newRow("<d2>") << "<d2>" << "7" + smile;
    QTest::newRow("whole values") << "<f0>-<d0>" << smile + "nna-12" + "7" + smile;
}

void TestUserNameTemplate::charactersOutsideTheBasicPlane()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    Module1::concformat = format;
    const QString smile = QStringLiteral("\U0001F600");
    QCOMPARE(Module1::ConcSub(smile + "nna", "", "Berg", 0, "", "127" + smile), expected);
}

void TestUserNameTemplate::repeatTag_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    // Two results belong together: the tag is replaced by the bare placeholder <r>, and its number
    // goes to urpt.
    QTest::newRow("<r1>") << "<f0><r1>" << 1 << "Anna<r>";
    QTest::newRow("<r3>") << "<f0><r3>" << 3 << "Anna<r>";
    // One to three digits are accepted, so 999 is the highest count; with a fourth digit the text
    // stays as it is and the count is 0.
    QTest::newRow("<r999>") << "<r999><f0>" << 999 << "<r>Anna";
    QTest::newRow("<r007> leading zeros") << "<r007>" << 7 << "<r>";
    QTest::newRow("<r1000> four digits is no tag") << "<f0><r1000>" << 0 << "Anna<r1000>";
    // A count of zero is no repeat, so the tag is left in the text instead of turning into a
    // placeholder.
    QTest::newRow("<r0> stays") << "<f0><r0>" << 0 << "Anna<r0>";
    QTest::newRow("<r> alone is no tag") << "<f0><r>" << 0 << "Anna<r>";
    QTest::newRow("<rx> no number") << "<rx>" << 0 << "<rx>";
    // The number ends at the first character that is not a digit, and the rest up to the closing >
    // goes with the tag: <r2a> counts as 2.
    QTest::newRow("<r2a> digits then a letter") << "<r2a>" << 2 << "<r>";
    QTest::newRow("<r-1> a sign is no number") << "<r-1>" << 0 << "<r-1>";
    QTest::newRow("capital <R5>") << "<R5><l0>" << 5 << "<r>Smith";
    QTest::newRow("tag right after another tag") << "<l0><r12><f1>" << 12 << "Smith<r>A";
    // Only one count can be kept in urpt. The second tag is not turned into a placeholder either
    // and remains as literal text.
    QTest::newRow("two repeat tags: the first counts") << "<r2><f0><r3>" << 2 << "<r>Anna<r3>";
    // The first "<r" in this template belongs to <replacetag1> and has no number after it; the
    // <r3> behind it is then not taken up.
    QTest::newRow("<replacetag1> before hides it") << "<replacetag1><r3>" << 0 << "<replacetag1><r3>";
    QTest::newRow("text ends after <r") << "<f0><r" << 0 << "Anna<r";
    // Without a closing > there is no tag, even though the digits are complete.
    QTest::newRow("text ends after <r12") << "<r12" << 0 << "<r12";
}

void TestUserNameTemplate::repeatTag()
{
    QFETCH(QString, format);
    QFETCH(int, count);
    QFETCH(QString, expected);
    Module1::concformat = format;
    QCOMPARE(Module1::ConcSub("Anna", "", "Smith", 0, "", ""), expected);
    QCOMPARE(Module1::urpt, count);
}

void TestUserNameTemplate::caseChange_data()
{
    QTest::addColumn<QString>("casechange");
    QTest::addColumn<QString>("expected");
    // An empty setting, "none" and an unknown word all leave the name as it was; none of them is
    // an error.
    QTest::newRow("empty") << ""
                           << "anna BERG<r>";
    QTest::newRow("none") << "none"
                          << "anna BERG<r>";
    QTest::newRow("other text") << "shout"
                                << "anna BERG<r>";
    QTest::newRow("lowercase") << "lowercase"
                               << "anna berg<r>";
    // The change covers the finished text with the placeholder already in it, so <r> becomes <R>.
    // Code that looks for the placeholder later has to ignore case.
    QTest::newRow("uppercase turns the placeholder too") << "uppercase"
                                                         << "ANNA BERG<R>";
    // Title case also lowers the rest of a word, BERG becoming Berg, and treats the r after < as
    // the start of one.
    QTest::newRow("titlecase") << "titlecase"
                               << "Anna Berg<R>";
    QTest::newRow("setting compared without case") << "LowerCase"
                                                   << "anna berg<r>";
}

void TestUserNameTemplate::caseChange()
{
    QFETCH(QString, casechange);
    QFETCH(QString, expected);
    Module1::concformat = "<f0> <l0><r2>";
    Module1::casechange = casechange;
    const QString name = Module1::ConcSub("anna", "", "BERG", 0, "", "");
    QCOMPARE(name, expected);
    // The numbering finds the placeholder in any case.
    QCOMPARE(Module1::DisplayRepeat(name, 2).right(1), QString("2"));
}

void TestUserNameTemplate::dupNumberBoxFollowsTheRepeatTag()
{
    int shown = 0;
    // Counts the notifications, so the test can tell a real change of the box from a call that
    // altered nothing.
    Module1::DupNumberBoxChanged = [&] { ++shown; };
    // Ticked beforehand, so that the repeat tag has a tick to take away.
    Module1::DupNumberBox.value = true;

    Module1::concformat = "<f0><r3>";
    Module1::ConcSub("A", "", "B", 0, "", "");
    QVERIFY(!Module1::DupNumberBox.value);
    QVERIFY(!Module1::DupNumberBox.enabled);
    QCOMPARE(shown, 1);
    Module1::ConcSub("A", "", "B", 0, "", ""); // no change, nothing to show
    QCOMPARE(shown, 1);

    Module1::concformat = "<f0>";
    Module1::ConcSub("A", "", "B", 0, "", "");
    // Without a repeat tag the box is usable again. That change of state is the second
    // notification.
    QVERIFY(Module1::DupNumberBox.enabled);
    QVERIFY(!Module1::DupNumberBox.value); // the tick is left alone
    QCOMPARE(shown, 2);

    Module1::DupNumberBox.value = true; // the administrator ticks it
    // An empty template gives an empty name and must not disturb the tick just set.
    Module1::concformat = "";
    QCOMPARE(Module1::ConcSub("A", "", "B", 0, "", ""), QString());
    QVERIFY(Module1::DupNumberBox.value && Module1::DupNumberBox.enabled);
    // The callback refers to the local counter, so it is taken out before that variable ends.
    Module1::DupNumberBoxChanged = nullptr;
}

// A row without an imported user ID writes nothing for the whole ID and zeros for its last digits, in every
// language alike.
void TestUserNameTemplate::rowWithoutUserID()
{
    // An ID of 0 means that none was imported: <i0> leaves the brackets empty, while <i4> takes
    // the last four of ten zeros.
    Module1::concformat = "[<i0>]<i4>";
    QCOMPARE(Module1::ConcSub("A", "", "B", 0, "", ""), QString("[]0000"));
    Module1::concformat = "<i0>";
    // Only 0 is treated as missing; a negative ID is written out with its sign.
    QCOMPARE(Module1::ConcSub("A", "", "B", -5, "", ""), QString("-5"));
}

void TestUserNameTemplate::displayRepeat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("urpt");
    QTest::addColumn<int>("fd");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // fd is the number of digits wanted beyond the first, so the width is fd + 1: 7 becomes 7, 07
    // or 007 for 0, 1 or 2.
    QTest::newRow("fd 0") << "ab<r>" << 9 << 0 << 7 << "ab7";
    QTest::newRow("fd 1") << "ab<r>" << 9 << 1 << 7 << "ab07";
    QTest::newRow("fd 2") << "ab<r>" << 9 << 2 << 7 << "ab007";
    QTest::newRow("fd 3 counts as 0") << "ab<r>" << 9 << 3 << 7 << "ab7";
    // The width is a minimum. With fd 1 it is two digits, yet 123 is written in full.
    QTest::newRow("never cut") << "ab<r>" << 999 << 1 << 123 << "ab123";
    QTest::newRow("n 0 keeps the placeholder") << "ab<r>" << 9 << 2 << 0 << "ab<r>";
    QTest::newRow("every placeholder") << "<r>x<R>" << 9 << 0 << 4 << "4x4";
    QTest::newRow("no placeholder") << "ab" << 9 << 0 << 4 << "ab";
    // With urpt 0 the name has no repeat, so the number goes on the end; a <r> in the text is then
    // ordinary text, as the next row shows.
    QTest::newRow("no repeat: appended") << "ab" << 0 << 0 << 2 << "ab2";
    QTest::newRow("no repeat: appended with digits") << "ab<r>" << 0 << 2 << 2 << "ab<r>002";
}

void TestUserNameTemplate::displayRepeat()
{
    QFETCH(QString, name);
    QFETCH(int, urpt);
    QFETCH(int, fd);
    QFETCH(int, n);
    QFETCH(QString, expected);
    // Set by hand instead of through ConcSub(), so that name and count can disagree, as in the row
    // with a count of 9 and no placeholder.
    Module1::urpt = urpt;
    Module1::fd = fd;
    QCOMPARE(Module1::DisplayRepeat(name, n), expected);
}

// A value that holds tag text: name tags in it are filled by the later steps, as the language defines, but it can
// neither bring a repeat tag nor, once the per-row tags are filled, a character of the output's structure.
void TestUserNameTemplate::valuesAreData_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("<ln> in a first name stays") << "<fn> <l0>"
                                                << "<ln>"
                                                << "<ln> Berg" << 0 << "Berg";
    QTest::newRow("<l2> in a first name stays") << "<fn> <l0>"
                                                << "x<l2>"
                                                << "x<l2> Berg" << 0 << "Berg";
    QTest::newRow("<l3> in a last name stays") << "<f0>.<l0>"
                                               << "Ann"
                                               << "Ann.<l3>" << 0 << "<l3>";
    QTest::newRow("<f1> in a last name stays") << "<f0>.<l0>"
                                               << "Ann"
                                               << "Ann.x<f1>y" << 0 << "x<f1>y";
    QTest::newRow("<i2> in a last name stays") << "<f0>.<l0>"
                                               << "Ann"
                                               << "Ann.O<i2>" << 0 << "O<i2>";
    QTest::newRow("<uname> in a last name stays") << "<f0>.<l0>"
                                                  << "Ann"
                                                  << "Ann.Col<uname>on" << 0 << "Col<uname>on";
    // The value is cut like other text: the first two characters of <l1> are "<l", and this
    // remainder is not read as a tag.
    QTest::newRow("a value's <l1> cut by <l2>") << "<l2>"
                                                << "Ann"
                                                << "<l" << 0 << "<l1>";
    QTest::newRow("<ln> inserted after its step stays") << "<f0> <l0>"
                                                        << "<ln>"
                                                        << "<ln> Berg" << 0 << "Berg";
    QTest::newRow("<r5> in a first name is no repeat") << "<fn> <l0>"
                                                       << "<r5>"
                                                       << "<r5> Berg" << 0 << "Berg";
    // Counterpart of the <replacetag1> row in repeatTag_data(): there the template's own text
    // hides the repeat tag, here a value with the same beginning does not.
    QTest::newRow("<replace.. cannot hide the repeat tag") << "<fn><r3>"
                                                           << "<replace"
                                                           << "<replace<r>" << 3 << "Berg";
    QTest::newRow("<tab> stays text") << "<fn> <l0>"
                                      << "a<tab>b"
                                      << "a<tab>b Berg" << 0 << "Berg";
    QTest::newRow("<LineFeed> stays text") << "<fn> <l0>"
                                           << "<LineFeed>"
                                           << "<LineFeed> Berg" << 0 << "Berg";
    QTest::newRow("<colon> stays text") << "<fn> <l0>"
                                        << "a<colon>b"
                                        << "a<colon>b Berg" << 0 << "Berg";
    QTest::newRow("<carriagereturn> stays text") << "<fn>"
                                                 << "<carriagereturn>"
                                                 << "<carriagereturn>" << 0 << "Berg";
    // The value "<ta" and the template's "b>" together spell <tab>, but the result must stay five
    // characters of text, not a tab.
    QTest::newRow("a broken tag cannot close on the template") << "<f0>b>"
                                                               << "<ta"
                                                               << "<tab>" << 0 << "Berg";
    QTest::newRow("the template's own <tab> is a tab") << "<f0><tab><l0>"
                                                       << "Anna"
                                                       << "Anna\tBerg" << 0 << "Berg";
}

void TestUserNameTemplate::valuesAreData()
{
    QFETCH(QString, format);
    QFETCH(QString, first);
    QFETCH(QString, expected);
    QFETCH(int, count);
    QFETCH(QString, last);
    sizeTable(1);
    Module1::concformat = format;
    // The guarded text is not compared at this point, because tags such as <tab> are filled only
    // by preplace() below. The repeat count is already final here.
    const QString guarded = Module1::ConcSub(first, "", last, 0, "", "", Module1::ValueTags::Guarded);
    QCOMPARE(Module1::urpt, count);
    // What the user-name assembly stores: the guarded name after the per-row tags.
    QCOMPARE(Module1::preplace(guarded, 1, 0, false), expected);
}

// Runs without a GUI application, as these tests need no widgets. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestUserNameTemplate)
#include "tst_usernametemplate.moc"
