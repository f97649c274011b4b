// The short-name template language, the short-name filter and the row-by-row formulation with its cancel poll.

#include "AccountsTestSupport.h"

#include "accounts/RowLoop.h"
#include "accounts/ShortNameTemplate.h"

#include <QTest>

// Three levels are tested: ConcShort builds one name from values passed to it, filterSname reduces
// a text to legal characters, and ConcatenationShort does both for the rows of the table. The
// template and the options are globals of Module1, so a test sets them before it calls.
class TestShortNameTemplate : public QObject
{
    Q_OBJECT

private slots:
    // Tests leave the template, the legal characters and the options changed, so each data row
    // depends on this fresh start.
    void init() { freshAccounts(); }
    void cleanup();
    void tags_data();
    void tags();
    void lengthening_data();
    void lengthening();
    void filter_data();
    void filter();
    void rowWithoutUserID();
    void dotShortNamesRefused_data();
    void dotShortNamesRefused();
    void rows_data();
    void rows();
    void rowTagsAndValueData();
    void valueCommasMakeNoRecordName_data();
    void valueCommasMakeNoRecordName();
    void cancelStopsAtTheNextPoll();
    void noPollWithinTenTicks();
};

void TestShortNameTemplate::cleanup()
{
    // The tick source and event pump of the cancel tests refer to local variables of the test, so
    // they must be dropped before another test could call them. Cleanup also runs after a failed
    // check has ended the test early.
    Module1::setTickSource(nullptr);
    Module1::setEventPump(nullptr);
}

// Sample row: last Smith-Jones, middle Maria, first Anna, user name "Anna Smith-Jones", imported short "asj",
// uid 1025, group 7b, student ID 20231234; extra 0.
void TestShortNameTemplate::tags_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("cutHyphen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("initial template") << "<f1><l0>" << false << "ASmith-Jones";
    // The last name is cut at its hyphen, so Smith-Jones gives Smith.
    QTest::newRow("hyphen cut") << "<f1><l0>" << true << "ASmith";
    QTest::newRow("<l3> <m2> <f2>") << "<l3><m2><f2>" << false << "SmiMaAn";
    QTest::newRow("<u0> <u4>") << "<u0>|<u4>" << false << "Anna Smith-Jones|Anna";
    QTest::newRow("<s0> <s2>") << "<s0>|<s2>" << false << "asj|as";
    QTest::newRow("<i0> <i4>") << "<i0>|<i4>" << false << "1025|1025";
    // A count longer than the number pads it with zeros on the left, whereas <i4> above fits 1025
    // exactly.
    QTest::newRow("<i6>") << "<i6>" << false << "001025";
    // Unlike the name tags, a count here takes the last characters: 20231234 with 3 gives 234.
    QTest::newRow("<d0> <d3> from the end") << "<d0>|<d3>" << false << "20231234|234";
    QTest::newRow("<g0> <g1>") << "<g0>|<g1>" << false << "7b|7";
    QTest::newRow("capitals") << "<F1><L0><U2>" << false << "ASmith-JonesAn";
    QTest::newRow("<fn> <ln> are no tags here") << "<fn><ln>" << false << "<fn><ln>";
    // An unrecognised tag stays in the result as text, here <r3>, because the placeholder is <r>
    // without a count.
    QTest::newRow("repeat tag with a count is no tag") << "<f1><r3>" << false << "A<r3>";
    QTest::newRow("placeholder passes") << "<f1><l0><r>" << false << "ASmith-Jones<r>";
    QTest::newRow("second short name") << "<f1><l0>,<u0>" << false << "ASmith-Jones,Anna Smith-Jones";
    QTest::newRow("no case change") << "<f0>" << false << "Anna";
}

void TestShortNameTemplate::tags()
{
    QFETCH(QString, format);
    QFETCH(bool, cutHyphen);
    QFETCH(QString, expected);
    // ConcShort reads the template and the hyphen option from these globals; only the person's
    // values are arguments.
    Module1::ConcFormatS = format;
    Module1::xrh = cutHyphen;
    QCOMPARE(Module1::ConcShort("Smith-Jones", "Maria", "Anna", "Anna Smith-Jones", "asj", 1025, "7b", "20231234", 0),
             expected);
}

void TestShortNameTemplate::lengthening_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("expected");
    QTest::newRow("<f#> extra 0") << "<f#><l0>"
                                  << "Anna" << 0 << "ABerg";
    // The tag takes one letter plus the extra, so 1 gives "An", and the extra is also appended at
    // the end: An, Berg, 1.
    QTest::newRow("<f#> extra 1") << "<f#><l0>"
                                  << "Anna" << 1 << "AnBerg1";
    // The name has two letters where six are asked for, so it is used whole, and the number at the
    // end alone tells the names apart.
    QTest::newRow("<f#> beyond the name") << "<f#><l0>"
                                          << "Al" << 5 << "AlBerg5";
    // Three letters are wanted and "Al" has two, so a 1 is put directly after the name, before the
    // last name.
    QTest::newRow("<f3#> one short") << "<f3#><l0>"
                                     << "Al" << 0 << "Al1Berg";
    QTest::newRow("<f3#> long enough") << "<f3#><l0>"
                                       << "Anna" << 0 << "AnnBerg";
    // Three plus two asks for five letters and Anna has four, which gives "Anna1"; then follow
    // Berg and the appended extra 2.
    QTest::newRow("<f3#> extra 2") << "<f3#><l0>"
                                   << "Anna" << 2 << "Anna1Berg2";
    // Once the lengthening tag is used, a numbered first-name tag in the same template is left
    // unfilled.
    QTest::newRow("<f#> leaves numbered first-name tags") << "<f#><f2>"
                                                          << "Anna" << 0 << "A<f2>";
    QTest::newRow("# and plain of the same N") << "<f2#><f2>"
                                               << "Anna" << 0 << "An<f2>";
    // Here the counts differ, 2 and 3, so both tags are filled: An and then Ann.
    QTest::newRow("plain of another N is filled") << "<f2#><f3>"
                                                  << "Anna" << 0 << "AnAnn";
    // Without a lengthening tag the letters do not change, and the extra is just added at the end.
    QTest::newRow("extra with plain tags only appends") << "<f1><l0>"
                                                        << "Anna" << 3 << "ABerg3";
    QTest::newRow("capital <F#>") << "<F#>"
                                  << "Anna" << 1 << "An1";
}

void TestShortNameTemplate::lengthening()
{
    QFETCH(QString, format);
    QFETCH(QString, first);
    QFETCH(int, extra);
    QFETCH(QString, expected);
    Module1::ConcFormatS = format;
    // The user ID 0 and the empty texts are never asked for by these templates; the last argument
    // is the extra.
    QCOMPARE(Module1::ConcShort("Berg", "", first, "", "", 0, "", "", extra), expected);
}

void TestShortNameTemplate::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dotLegal");
    QTest::addColumn<bool>("foldTail");
    QTest::addColumn<QString>("expected");
    // Folding comes before the legality check, so é becomes e and ü becomes ue instead of being
    // dropped as illegal letters.
    QTest::newRow("folds then keeps legal")
        << QStringLiteral("Jos\u00E9.M\u00FCller") << true << false << "Jose.Mueller";
    QTest::newRow("no dot before 10.6") << QStringLiteral("Jos\u00E9.M\u00FCller") << false << false << "JoseMueller";
    QTest::newRow("apostrophe and blank dropped") << "O'Neil Ann" << true << false << "ONeilAnn";
    QTest::newRow("letters outside the table dropped") << QStringLiteral("S\u00F8ren") << true << false << "Sren";
    // Only the part before the first comma is filtered; what follows keeps its blank and its
    // accent.
    QTest::newRow("tail kept raw") << QStringLiteral("A B,Anna B\u00E9rg") << true << false
                                   << QStringLiteral("AB,Anna B\u00E9rg");
    // This option folds the accents after the comma but still drops nothing, so the blank in "Anna
    // Berg" remains.
    QTest::newRow("tail folded on request") << QStringLiteral("A B,Anna B\u00E9rg") << true << true << "AB,Anna Berg";
    QTest::newRow("placeholder survives") << "a b<r>" << true << false << "ab<r>";
    QTest::newRow("placeholder in capitals") << "AB<R>" << true << false << "AB<r>";
    // These are all legal characters, yet this exact sequence is turned into <r>, so a name cannot
    // keep it.
    QTest::newRow("own _r_r_r_ becomes the placeholder") << "x_r_r_r_" << true << false << "x<r>";
    QTest::newRow("everything dropped") << "!!" << true << false << "";
    QTest::newRow("tab and line feed dropped") << "a\tb\nc" << true << false << "abc";
    // The emoji takes two UTF-16 units, and both have to go; half of it left behind would be an
    // invalid string.
    QTest::newRow("emoji dropped whole") << QStringLiteral("a\U0001F600b") << true << false << "ab";
    // "." and ".." would name a folder itself or its parent in the paths made from a short name.
    QTest::newRow("dot alone is emptied") << "." << true << false << "";
    QTest::newRow("two dots are emptied") << ".." << true << false << "";
    // The blank, the slash and the no-break space are dropped first, which leaves "..", so the dot
    // check has to run after the filter.
    QTest::newRow("dots left by the filter are emptied") << QStringLiteral(". /.\u00A0") << true << false << "";
    // Only the first name is emptied; the comma stays in front so that "second" does not move up
    // to first place.
    QTest::newRow("emptied first name keeps the tail") << "..,second" << true << false << ",second";
    QTest::newRow("three dots are a name") << "..." << true << false << "...";
    // The placeholder counts as part of the name, so this is more than two bare dots.
    QTest::newRow("dots with a repeat placeholder are a name") << "..<r>" << true << false << "..<r>";
    QTest::newRow("dotted name") << ".a." << true << false << ".a.";
}

void TestShortNameTemplate::filter()
{
    QFETCH(QString, text);
    QFETCH(bool, dotLegal);
    QFETCH(bool, foldTail);
    QFETCH(QString, expected);
    if (!dotLegal)
        Module1::legalsnchars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_";
    // The option affects only the text after the first comma. The first name is folded either way,
    // as the rows with false show.
    Module1::removeAccentsShort = foldTail;
    QCOMPARE(Module1::filterSname(text), expected);
}

void TestShortNameTemplate::rowWithoutUserID()
{
    // With a user ID of 0, <i0> gives nothing while <i3> still gives three zeros, hence A000.
    Module1::ConcFormatS = "<f1><i0><i3>";
    QCOMPARE(Module1::ConcShort("Berg", "", "Anna", "", "", 0, "", "", 0), QString("A000"));
}

// Rows whose short name comes out as "." or ".." are refused like empty ones, and the administrator is told which:
// the formulation ends false (the export stops) after every row has its short name.
void TestShortNameTemplate::dotShortNamesRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("imported2");
    QTest::addColumn<QStringList>("shortNames");
    QTest::addColumn<QString>("message"); // empty: no alert, the formulation goes on
    // Row 1: Anna "..", row 2: John "Doe"; row 3: Cy "Lu".
    QTest::newRow("formulated two dots") << "<l0>"
                                         << "" << QStringList{"", "Doe", "Lu"}
                                         << "The short name of row 1 would be \".\" or \"..\".";
    // An imported short name is checked too, not just a formulated one: row 2 is refused, while
    // row 1 becomes "A.." and passes.
    QTest::newRow("imported dot") << "<f1><l0>"
                                  << "." << QStringList{"A..", "", "CLu"}
                                  << "The short name of row 2 would be \".\" or \"..\".";
    // One letter of ".." is ".", so row 1 is refused along with the imported ".." of row 2, and
    // the message turns to the plural with a count.
    QTest::newRow("two rows") << "<l1>"
                              << ".." << QStringList{"", "", "L"}
                              << "The short names of 2 rows would be \".\" or \"..\".";
    // The template adds an apostrophe, which the filter removes, so "..'" becomes ".." and is
    // refused.
    QTest::newRow("dots that the filter leaves")
        << "<l0>'"
        << "" << QStringList{"", "Doe", "Lu"} << "The short name of row 1 would be \".\" or \"..\".";
    QTest::newRow("dotted names pass") << "<l0><f1>"
                                       << "" << QStringList{"..A", "DoeJ", "LuC"} << "";
}

void TestShortNameTemplate::dotShortNamesRefused()
{
    QFETCH(QString, format);
    QFETCH(QString, imported2);
    QFETCH(QStringList, shortNames);
    QFETCH(QString, message);
    sizeTable(3);
    // The empty first entry stands for row 0, so that the list indexes match the table rows, which
    // start at 1.
    const QStringList first{"", "Anna", "John", "Cy"};
    const QStringList last{"", "..", "Doe", "Lu"};
    for (int r = 1; r <= 3; ++r) {
        UsersModule::firstname[r] = first[r];
        UsersModule::lastname[r] = last[r];
        UsersModule::fullname[r] = first[r] + u' ' + last[r];
    }
    // When this is empty, row 2 is formulated from the template like the others.
    UsersModule::ishortname[2] = imported2;
    Module1::ConcFormatS = format;
    // The result is true exactly when no row was refused.
    QCOMPARE(Module1::ConcatenationShort(), message.isEmpty());
    // The slice skips row 0. It is checked on failure as well, since a refused row must not keep
    // later rows from getting their names.
    QCOMPARE(UsersModule::ASIPShort.mid(1, 3), shortNames);
    QCOMPARE(Module1::alert.pending, !message.isEmpty());
    // The progress window is told to close only when the formulation stops with an alert.
    QCOMPARE(Module1::progress.clse, !message.isEmpty());
    if (message.isEmpty())
        return;
    QCOMPARE(Module1::alert.message, message);
    // Each refused row is named with its full name, so that it can be found in the source.
    for (int r = 1; r <= 3; ++r) {
        // The expected list starts at 0 and the rows at 1, hence r - 1.
        const bool named = shortNames[r - 1].isEmpty();
        const QString row = QStringLiteral("%1 (%2)").arg(r).arg(UsersModule::fullname[r]);
        // Comparing with named checks both directions: a refused row must be listed, as in "1
        // (Anna ..)", and an accepted one must not.
        QVERIFY2(Module1::alert.explanation.contains(row) == named, qPrintable(Module1::alert.explanation));
    }
}

void TestShortNameTemplate::rows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QString>("row1");
    QTest::addColumn<QString>("row2");
    // Row 1: Anna Berg, user name "Anna Berg", no imported short name. Row 2: imported short name "JDoe".
    QTest::newRow("initial") << "<f1><l0>" << false << false << "ABerg"
                             << "JDoe";
    // Lower case applies to names built from the template, so the imported JDoe keeps its
    // capitals.
    QTest::newRow("lower case: formulated only") << "<f1><l0>" << false << true << "aberg"
                                                 << "JDoe";
    // Row 2 is now formulated from John Doe; only the small letters show that this is not the
    // imported name.
    QTest::newRow("overwrite imported") << "<f1><l0>" << true << true << "aberg"
                                        << "jdoe";
    // The user name is inserted with its blank, and the filter then removes it from the first
    // short name.
    QTest::newRow("user name without its blank") << "<u0>" << false << false << "AnnaBerg"
                                                 << "JDoe";
    // The blank after the comma survives the filter, but lower case covers the whole formulated
    // text.
    QTest::newRow("second name keeps its blank") << "<f1><l0>,<u0>" << false << true << "aberg,anna berg"
                                                 << "JDoe";
}

void TestShortNameTemplate::rows()
{
    QFETCH(QString, format);
    QFETCH(bool, overwrite);
    QFETCH(bool, lower);
    QFETCH(QString, row1);
    QFETCH(QString, row2);
    sizeTable(2);
    UsersModule::firstname[1] = "Anna";
    UsersModule::lastname[1] = "Berg";
    UsersModule::username[1] = "Anna Berg";
    UsersModule::firstname[2] = "John";
    UsersModule::lastname[2] = "Doe";
    UsersModule::username[2] = "John Doe";
    UsersModule::ishortname[2] = "JDoe";
    Module1::ConcFormatS = format;
    // The overwrite option decides whether row 2 is formulated at all, and lower case takes effect
    // only on what is formulated.
    Module1::xoiu = overwrite;
    Module1::xlc = lower;
    QVERIFY(Module1::ConcatenationShort());
    QCOMPARE(UsersModule::ASIPShort[1], row1);
    QCOMPARE(UsersModule::ASIPShort[2], row2);
    QCOMPARE(UsersModule::ASIPShort[0], QString()); // the scratch row is not formulated
}

void TestShortNameTemplate::rowTagsAndValueData()
{
    sizeTable(1);
    UsersModule::firstname[1] = "Anna";
    UsersModule::lastname[1] = "B<tab>erg"; // typed into the source
    UsersModule::LDAPdepartment[1] = "Sci";
    UsersModule::username[1] = "Anna Berg<r>";
    // The first name becomes A, Sci and "B<tab>erg", from which the filter drops "<" and ">". The
    // real tab survives because it stands after the comma, where the filter does not drop
    // characters.
    Module1::ConcFormatS = "<f1><dept><l0>,<u0><tab>";
    QVERIFY(Module1::ConcatenationShort());
    // The per-row tag is filled, the template's <tab> is a tab, the last name's "<tab>" is only letters.
    QCOMPARE(UsersModule::ASIPShort[1], QString("ASciBtaberg,Anna Berg<r>\t"));
}

// A comma that a value of the row brings into a formulated short name is dropped like any illegal character, so it
// never adds a record name ("Doe,root" would make the account also "root"). The template's own commas, and those of
// an imported short name kept as it stands, still separate short names.
void TestShortNameTemplate::valueCommasMakeNoRecordName_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("imported");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last name") << "<f1><l0>" << "Doe,root" << "" << false << "ADoeroot";
    QTest::newRow("comma at both ends") << "<l0>" << ",Doe," << "" << false << "Doe";
    // The tag takes the first four characters, "D,o,", and the commas go afterwards, leaving "Do"
    // and then the x. Dropping the commas first would give "Doex".
    QTest::newRow("numbered tag") << "<l4>x" << "D,o,e" << "" << false << "Dox";
    QTest::newRow("through the user name") << "<u0>" << "Doe,root" << "" << false << "AnnDoeroot";
    // The department is "Sales, North", so both its comma and its blank are dropped.
    QTest::newRow("per-row value") << "<f1><dept>" << "Doe" << "" << false << "ASalesNorth";
    // The template's comma still separates, while the one in the last name goes even though it
    // lies in the part that the filter leaves raw.
    QTest::newRow("in the second name") << "<f1>,<l0>" << "Doe,root" << "" << false << "A,Doeroot";
    QTest::newRow("template comma kept") << "<f1><l0>,<l0>" << "Doe" << "" << false << "ADoe,Doe";
    QTest::newRow("imported list kept") << "<f1><l0>" << "Doe,root" << "jdoe,john" << false << "jdoe,john";
    // The same kind of list counts as a value once a tag brings it into a formulated name, so it
    // is joined to one name instead of giving two.
    QTest::newRow("imported list through a tag") << "<s0>" << "Doe" << "jdoe,root" << true << "jdoeroot";
    // U+FDD1 is a Unicode noncharacter. In a value it is dropped and must not turn into a comma.
    QTest::newRow("stand-in mark in a value") << "<l0>" << QStringLiteral("Do\uFDD1e") << "" << false << "Doe";
}

void TestShortNameTemplate::valueCommasMakeNoRecordName()
{
    QFETCH(QString, format);
    QFETCH(QString, last);
    QFETCH(QString, imported);
    QFETCH(bool, overwrite);
    QFETCH(QString, expected);
    sizeTable(1);
    UsersModule::firstname[1] = "Ann";
    UsersModule::lastname[1] = last;
    UsersModule::username[1] = "Ann " + last;
    UsersModule::ishortname[1] = imported;
    UsersModule::LDAPdepartment[1] = "Sales, North";
    Module1::ConcFormatS = format;
    Module1::xoiu = overwrite;
    QVERIFY(Module1::ConcatenationShort());
    QCOMPARE(UsersModule::ASIPShort[1], expected);
    // The duplicate checks' renumbering formulates again in the same way.
    if (imported.isEmpty()) {
        // This call receives no department, so the full texts may differ from the row's result.
        // Only the presence of a comma is compared.
        const QString again =
            Module1::filterSname(Module1::ConcShort(last, "", "Ann", "Ann " + last, "", 0, "", "", 0));
        QCOMPARE(again.contains(u','), expected.contains(u','));
    }
}

void TestShortNameTemplate::cancelStopsAtTheNextPoll()
{
    // The loop reads the clock once when it starts and once per row; 11 ticks have passed when row 3 is polled.
    int clockReads = 0;
    int pumps = 0;
    // Reads 1 to 3 are the start and rows 1 and 2, and return 0; read 4, for row 3, returns 11,
    // which is past the limit of 10 ticks.
    Module1::setTickSource([&] { return ++clockReads >= 4 ? qint64(11) : qint64(0); });
    Module1::setEventPump([&] {
        ++pumps;
        Module1::cncld = true; // Stop pressed while the events ran
    });
    sizeTable(5);
    for (int k = 1; k <= 5; ++k) {
        UsersModule::firstname[k] = QString("F%1").arg(k);
        // The old value shows afterwards which rows the loop never reached.
        UsersModule::ASIPShort[k] = "old";
    }
    Module1::ConcFormatS = "<f0>";
    QVERIFY(!Module1::ConcatenationShort());
    // The events ran once, and the cancel flag they set ended the loop before another poll.
    QCOMPARE(pumps, 1);
    QVERIFY(Module1::progress.clse);
    // Names written before the stop are kept; row 3 is polled before it is formulated, so it still
    // holds the old value.
    QCOMPARE(UsersModule::ASIPShort[1], QString("F1"));
    QCOMPARE(UsersModule::ASIPShort[2], QString("F2"));
    QCOMPARE(UsersModule::ASIPShort[3], QString("old"));
    QCOMPARE(UsersModule::ASIPShort[5], QString("old"));
}

void TestShortNameTemplate::noPollWithinTenTicks()
{
    int pumps = 0;
    // The clock stands at 10 from the first read on, so the elapsed time is 0. The loop must
    // compare with its starting time, not with the bare value.
    Module1::setTickSource([] { return qint64(10); });
    Module1::setEventPump([&] { ++pumps; });
    Module1::cncld = true; // set, but never looked at: no 10 ticks have passed
    sizeTable(3);
    UsersModule::firstname[3] = "Cy";
    Module1::ConcFormatS = "<f0>";
    QVERIFY(Module1::ConcatenationShort());
    QCOMPARE(pumps, 0);
    // Row 3 is the last one, so its name shows that the loop ran to the end despite the cancel
    // flag.
    QCOMPARE(UsersModule::ASIPShort[3], QString("Cy"));
    QVERIFY(!Module1::progress.clse);
}

QTEST_GUILESS_MAIN(TestShortNameTemplate)
#include "tst_shortnametemplate.moc"
