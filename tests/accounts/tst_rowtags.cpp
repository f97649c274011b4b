// The per-row replacement tags: every tag on a sample row, the special characters with and without escaping,
// repeat numbering, and values that hold tag text.

#include "AccountsTestSupport.h"

#include "accounts/RowTags.h"

#include <QTest>

#include <functional>

// RowSetup further down is an alias of this same type, so this one declaration also serves the
// setup column of the chain test.
Q_DECLARE_METATYPE(std::function<void()>)

class TestRowTags : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, not just once per test function, so a row may
    // overwrite table cells without affecting the next one.
    void init();
    void tags_data();
    void tags();
    void specialCharacters_data();
    void specialCharacters();
    void repeatNumbering_data();
    void repeatNumbering();
    void valuesHoldingTagText_data();
    void valuesHoldingTagText();
    void chainFollowsTheTableOrder_data();
    void chainFollowsTheTableOrder();
    void scratchRowAndRowsOutsideTheTable();
};

// Row 1 of a two-row table.
void TestRowTags::init()
{
    // The tables and the repeat settings are globals that the tests change and never put back, so
    // each run has to start from here. The cells can be filled only after the table has its size.
    freshAccounts();
    sizeTable(2);
    using namespace UsersModule;
    ASIPGroupI[1] = "7b";
    LDAPorganization[1] = "Kavrelund School";
    LDAPdepartment[1] = "Science";
    LDAPbuilding[1] = "North";
    LDAPcompany[1] = "District";
    forwardaddress[1] = "anna@example.org";
    rtag1[1] = "one";
    rtag2[1] = "two";
    rtag3[1] = "three";
    rtag4[1] = "four";
    rtag5[1] = "five";
    // A short name cell can hold several names separated by commas; the tag takes the part before
    // the first comma. The <r> is the repeat placeholder, which stays as text while the repeat
    // number is 0.
    ASIPShort[1] = "aberg<r>,anna.berg";
    username[1] = "Anna Berg<r>";
    ASIPShort[2] = "second";
}

void TestRowTags::tags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no tags") << "plain text"
                             << "plain text";
    QTest::newRow("<igroup>") << "class <igroup>"
                              << "class 7b";
    QTest::newRow("organisation tags") << "<org>/<dept>/<building>/<company>"
                                       << "Kavrelund School/Science/North/District";
    QTest::newRow("<faddress>") << "fwd <faddress>"
                                << "fwd anna@example.org";
    QTest::newRow("<replacetag1>..5") << "<replacetag1><replacetag2><replacetag3><replacetag4><replacetag5>"
                                      << "onetwothreefourfive";
    QTest::newRow("<sname> is the first short name") << "<sname>"
                                                     << "aberg<r>";
    QTest::newRow("<uname> as stored") << "<uname>"
                                       << "Anna Berg<r>";
    // Tag names match in any letter case, but the inserted value keeps its own capitals.
    QTest::newRow("capitals and mixed case") << "<IGROUP> <Org> <UName>"
                                             << "7b Kavrelund School Anna Berg<r>";
    QTest::newRow("every occurrence") << "<dept><dept>"
                                      << "ScienceScience";
    // Tags that belong to other template functions must come through untouched, so that an unknown
    // tag is neither emptied nor cut.
    QTest::newRow("unknown tags stay") << "<f0><uid><x>"
                                       << "<f0><uid><x>";
}

void TestRowTags::tags()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Module1::preplace(text, 1, 0, false), expected);
    QCOMPARE(Module1::preplace(text, 1, 0, true), expected); // nothing here is escaped
}

void TestRowTags::specialCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("<tab>") << "a<tab>b"
                           << "a\tb"
                           << "a\tb";
    // The tag yields two characters, a backslash and then the line feed, and does so in both
    // modes.
    QTest::newRow("<linefeed>") << "a<linefeed>b"
                                << "a\\\nb"
                                << "a\\\nb";
    QTest::newRow("<carriagereturn>") << "a<carriagereturn>b"
                                      << "a\rb"
                                      << "a\rb";
    // Only the colon tag differs between the modes: escaping puts a backslash before the colon it
    // produces.
    QTest::newRow("<colon>") << "a<colon>b"
                             << "a:b"
                             << "a\\:b";
    QTest::newRow("<COLON> <Tab>") << "<COLON><Tab>"
                                   << ":\t"
                                   << "\\:\t";
    QTest::newRow("afp://") << "afp://server/share"
                            << "afp://server/share"
                            << "afp\\://server/share";
    QTest::newRow("smb://") << "smb://server/share"
                            << "smb://server/share"
                            << "smb\\://server/share";
    // Escaping matches the scheme in any letter case and writes it back in lower case, whereas
    // without escaping the capitals stay.
    QTest::newRow("AFP:// in capitals") << "AFP://x"
                                        << "AFP://x"
                                        << "afp\\://x";
    // The backslash already separates the scheme from its colon, so the pattern no longer matches
    // and no second backslash is added.
    QTest::newRow("already escaped") << "afp\\://x"
                                     << "afp\\://x"
                                     << "afp\\://x";
    // A plain colon in the text is left alone even when escaping, because it may be a field
    // separator of the record.
    QTest::newRow("other colons, commas, backslashes") << "a:b,c\\d"
                                                       << "a:b,c\\d"
                                                       << "a:b,c\\d";
    QTest::newRow("http:// is no scheme of ours") << "http://x"
                                                  << "http://x"
                                                  << "http://x";
    // The colon made by the tag gets its own backslash, and the result must hold just that one,
    // not a second one for the scheme.
    QTest::newRow("<colon> before // is not a scheme") << "afp<colon>//x"
                                                       << "afp://x"
                                                       << "afp\\://x";
    // The colons around the tag separate fields, so they stay bare while the line feed is still
    // written with its backslash.
    QTest::newRow("<linefeed> inside a record") << "x:<linefeed>:y"
                                                << "x:\\\n:y"
                                                << "x:\\\n:y";
}

void TestRowTags::specialCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(Module1::preplace(text, 1, 0, false), plain);
    QCOMPARE(Module1::preplace(text, 1, 0, true), escaped);
}

void TestRowTags::repeatNumbering_data()
{
    QTest::addColumn<int>("urpt");
    QTest::addColumn<int>("fd");
    QTest::addColumn<int>("repeatNo");
    QTest::addColumn<QString>("expected");
    // Repeat number 0 leaves the placeholder in place; any digit here would mean that the
    // unrepeated row was numbered.
    QTest::newRow("repeat 0: as stored") << 3 << 0 << 0 << "aberg<r> Anna Berg<r>";
    QTest::newRow("repeat 2") << 3 << 0 << 2 << "aberg2 Anna Berg2";
    // With fd at 2 the number is padded to three digits, so 2 becomes 002, while fd at 0 in the
    // row above gives the bare 2.
    QTest::newRow("repeat 2, three digits") << 3 << 2 << 2 << "aberg002 Anna Berg002";
    // With urpt at 0 the placeholder is not replaced: <r> stays in the text and the number follows
    // it.
    QTest::newRow("no repeat count: number appended") << 0 << 0 << 2 << "aberg<r>2 Anna Berg<r>2";
}

void TestRowTags::repeatNumbering()
{
    QFETCH(int, urpt);
    QFETCH(int, fd);
    QFETCH(int, repeatNo);
    QFETCH(QString, expected);
    // preplace takes the repeat count and the digit setting from these globals, not from its
    // arguments, so they must be set before the call.
    Module1::urpt = urpt;
    Module1::fd = fd;
    QCOMPARE(Module1::preplace("<sname> <uname>", 1, repeatNo, false), expected);
}

// A value inserted for a tag is searched by the later name and value tags, in the table's order, and by no earlier
// one; its character-tag text is never turned into characters of the output, in either mode.
void TestRowTags::valuesHoldingTagText_data()
{
    QTest::addColumn<QString>("rtag1");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");
    QTest::newRow("later value tag filled") << "x<uname>"
                                            << "<replacetag1>" << false << "xAnna Berg<r>";
    // The tag inside the value is matched in any letter case too, just like one in the text.
    QTest::newRow("later value tag filled, escaping") << "x<SNAME>"
                                                      << "<replacetag1>" << true << "xaberg<r>";
    // The <org> step has already passed when <replacetag1> is filled, so the tag text it brings in
    // remains.
    QTest::newRow("earlier value tag kept") << "<org>"
                                            << "<replacetag1>" << false << "<org>";
    QTest::newRow("<linefeed> stays text") << "a<linefeed>b"
                                           << "<replacetag1>" << false << "a<linefeed>b";
    QTest::newRow("<linefeed> stays text, escaping") << "a<linefeed>b"
                                                     << "<replacetag1>" << true << "a<linefeed>b";
    QTest::newRow("<colon> stays text") << "a<colon>b"
                                        << "[<replacetag1>]" << false << "[a<colon>b]";
    QTest::newRow("<colon> stays text, escaping") << "a<colon>b"
                                                  << "[<replacetag1>]" << true << "[a<colon>b]";
    QTest::newRow("<tab> and <carriagereturn>") << "<TAB><carriagereturn>"
                                                << "<replacetag1>" << false << "<TAB><carriagereturn>";
    QTest::newRow("tag text through <uname>") << ""
                                              << "<uname>" << false << "Anna Berg<r>";
    // The value "<tab" meets the ">" left in the text, and the joined "<tab>" must remain five
    // letters instead of becoming a tab.
    QTest::newRow("a half tag cannot close on the text") << "<tab"
                                                         << "<replacetag1>>" << false << "<tab>";
    // The two colon tags look alike once the value is inserted, yet only the one from the text
    // becomes an escaped colon; the value's own stays as letters.
    QTest::newRow("the text's own tags still work") << "v<colon>"
                                                    << "<replacetag1><colon>" << true << "v<colon>\\:";
    // Scheme escaping does reach inside values, unlike the character tags, so a server address
    // from a table cell cannot break the record with its colon.
    QTest::newRow("afp:// in a value is escaped") << "afp://host"
                                                  << "<replacetag1>" << true << "afp\\://host";
}

void TestRowTags::valuesHoldingTagText()
{
    QFETCH(QString, rtag1);
    QFETCH(QString, text);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    // This replaces the "one" set by init and has to come before the call that reads it.
    UsersModule::rtag1[1] = rtag1;
    QCOMPARE(Module1::preplace(text, 1, 0, escape), expected);
}

using RowSetup = std::function<void()>;

// The chain of the table: a value is searched by every later name and value tag, whichever tag inserted it and
// however deep the chain runs, and by no earlier one; each value is filled once for the row, and a value that a
// template function inserted earlier (guarded) is not read at all.
void TestRowTags::chainFollowsTheTableOrder_data()
{
    using namespace UsersModule;
    // The setups are stored here but run later, inside the test, after init has filled the row.
    // Writing to the cells directly in this function would be lost.
    QTest::addColumn<RowSetup>("setup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a mail address from the user name")
        << RowSetup([] { rtag1[1] = "<uname>@school.org"; }) << "<replacetag1>" << false << "Anna Berg<r>@school.org";
    // The first tag becomes "[<replacetag2>]", then both copies of the second tag become
    // "<sname>/<uname>", and the two name tags fill last. The result is the same text on both
    // sides of the bar, in brackets on the left.
    QTest::newRow("two links") << RowSetup([] {
        rtag1[1] = "[<replacetag2>]";
        rtag2[1] = "<sname>/<uname>";
    }) << "<replacetag1>|<replacetag2>"
                               << false << "[aberg<r>/Anna Berg<r>]|aberg<r>/Anna Berg<r>";
    QTest::newRow("a later replacement value, an earlier one kept")
        << RowSetup([] { rtag3[1] = "<replacetag2>+<replacetag4>"; }) << "<replacetag3>" << false
        << "<replacetag2>+four";
    // The text's own <org> is filled before the user name is inserted, so the <org> that the name
    // brings arrives too late and stays.
    QTest::newRow("a user name holding <org> keeps it")
        << RowSetup([] { username[1] = "<org> Berg"; }) << "<uname> of <org>" << false
        << "<org> Berg of Kavrelund School";
    // This row and the next fix the order of the two name tags: the short name comes first, so it
    // can receive the user name but not the other way round.
    QTest::newRow("the short name receives the user name")
        << RowSetup([] { ASIPShort[1] = "a<uname>"; }) << "<sname>" << false << "aAnna Berg<r>";
    QTest::newRow("the user name receives no short name")
        << RowSetup([] { username[1] = "u<sname>"; }) << "<uname>" << false << "u<sname>";
    // The address is inserted first, its <sname> is filled afterwards, and the scheme gets exactly
    // one backslash.
    QTest::newRow("a forwarding address with afp:// is escaped")
        << RowSetup([] { forwardaddress[1] = "afp://mail/<sname>"; }) << "<faddress>" << true
        << "afp\\://mail/aberg<r>";
    QTest::newRow("a value's own tag text, written in capitals")
        << RowSetup([] { rtag1[1] = "<UNAME>"; }) << "<replacetag1>" << false << "Anna Berg<r>";
    // "<una" followed by "me>" spells a tag only after the insertion, and must not be taken for
    // one.
    QTest::newRow("a tag does not form across a value's edge")
        << RowSetup([] { rtag1[1] = "<una"; }) << "<replacetag1>me>" << false << "<uname>";
    QTest::newRow("a character tag a chained value brings stays text") << RowSetup([] {
        rtag1[1] = "<replacetag2>";
        rtag2[1] = "a<tab>b";
    }) << "<replacetag1>" << true << "a<tab>b";
    // The mark takes the place of the "<" of a tag that must not be filled; the output shows "<"
    // again, with the name behind it unread.
    QTest::newRow("a guarded value is not read")
        << RowSetup([] {}) << QString(QChar(Module1::TagGuardMark)) + "uname>" << false << "<uname>";
}

void TestRowTags::chainFollowsTheTableOrder()
{
    QFETCH(RowSetup, setup);
    QFETCH(QString, text);
    QFETCH(bool, escape);
    QFETCH(QString, expected);
    // The setup must follow init, which would overwrite its cells, and precede the replacement,
    // which reads them.
    setup();
    QCOMPARE(Module1::preplace(text, 1, 0, escape), expected);
    // One tag's value alone, as the text export inserts it, is what the replacement leaves of the tag.
    if (text.startsWith(u'<') && text.endsWith(u'>') && text.count(u'<') == 1) {
        // The lookup relies on the names being listed in lower case. Text such as
        // "<replacetag1>me>" passes the condition above but is not in the list, so it gives -1 and
        // is skipped.
        const qsizetype tag = Module1::RowTagNames().indexOf(text.toLower());
        if (tag >= 0 && !escape)
            QCOMPARE(Module1::RowTagValue(int(tag), 1, 0, escape), expected);
    }
}

void TestRowTags::scratchRowAndRowsOutsideTheTable()
{
    // Row 0 exists but init leaves it empty, so both tags vanish and only the bar remains.
    QCOMPARE(Module1::preplace("<igroup>|<sname>", 0, 0, false), QString("|"));
    // A short name without a comma is used whole.
    QCOMPARE(Module1::preplace("<sname>", 2, 0, false), QString("second"));
    // Callers always pass a row of the table; one outside it reads empty values instead of failing.
    QCOMPARE(Module1::preplace("<uname>|<org>", 99, 0, false), QString("|"));
    // A negative row must be caught as well as one that is too high, here with escaping on.
    QCOMPARE(Module1::preplace("<uname>", -1, 0, true), QString());
}

QTEST_GUILESS_MAIN(TestRowTags)
#include "tst_rowtags.moc"
