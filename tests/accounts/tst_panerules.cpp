/*
 * Checks rules that get their whole input as arguments and answer with a colour, a text, a
 * position, a sign or a yes or no. No globals are set up, so the tests do not depend on each
 * other. Two rules are also called with their arguments swapped, to show that neither side is
 * treated differently. The repeat tags tested through formulaRepeats() matter again in
 * appendNumberLocked(), where such a tag in the formula locks the option.
 */
#include "accounts/PaneRules.h"

#include <QTest>

#include <climits>

using namespace accountsrules;

// The master password cue, the single password's text, the lists' sort and paint rules and the rule for
// "Append number for duplicates".
class TestPaneRules : public QObject
{
    Q_OBJECT
private slots:
    void masterColour_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<unsigned>("rgb");
        // Two empty fields count as a match, so fields nobody has typed in yet do not show the
        // mismatch colour.
        QTest::newRow("both empty") << ""
                                    << "" << MasterMatchRgb;
        QTest::newRow("equal") << "secret"
                               << "secret" << MasterMatchRgb;
        QTest::newRow("confirmation shorter") << "secret"
                                              << "secre" << MasterMismatchRgb;
        QTest::newRow("letter case differs") << "Secret"
                                             << "secret" << MasterMismatchRgb;
        // Both texts look the same, but one holds ü as a single character and the other as u
        // followed by U+0308. The rule compares characters without normalising them, so they
        // differ.
        QTest::newRow("composed and decomposed")
            << QString::fromUtf8("M\u00fcller") << QString::fromUtf8("Mu\u0308ller") << MasterMismatchRgb;
    }
    void masterColour()
    {
        QFETCH(QString, key);
        QFETCH(QString, confirm);
        QFETCH(unsigned, rgb);
        QCOMPARE(masterFieldsRgb(key, confirm), rgb);
        QCOMPARE(masterFieldsRgb(confirm, key), rgb);
    }

    // The caller supplies the line break between the two lines. An empty password still gets its
    // label, so the text keeps its two lines.
    void singlePasswordText()
    {
        QCOMPARE(singlePasswordResult("jsmith", "apple42", "\r"), QString("Username: jsmith\rPassword: apple42"));
        QCOMPARE(singlePasswordResult("jsmith", "", "\r"), QString("Username: jsmith\rPassword: "));
    }

    void numericHeadings_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("preview");
        // The two lists use different rules. The grid wants a blank and "ID" at the end of the
        // heading, in any letter case. The preview wants a blank and capital "ID" anywhere.
        // "Student id" therefore sorts by number only in the grid, "User ID (new)" only in the
        // preview.
        QTest::newRow("User ID") << "User ID" << true << true;
        QTest::newRow("Primary Group ID") << "Primary Group ID" << true << true;
        QTest::newRow("lower-case id") << "Student id" << true << false;
        QTest::newRow("ID inside") << "User ID (new)" << false << true;
        QTest::newRow("no blank") << "GUID" << false << false;
        QTest::newRow("text column") << "Last Name" << false << false;
        QTest::newRow("just ID") << "ID" << false << false;
    }
    void numericHeadings()
    {
        QFETCH(QString, heading);
        QFETCH(bool, grid);
        QFETCH(bool, preview);
        QCOMPARE(gridSortsByNumber(heading), grid);
        QCOMPARE(previewSortsByNumber(heading), preview);
    }

    void numberComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("9 before 10") << "9"
                                     << "10" << -1;
        QTest::newRow("equal") << "1025"
                               << "1025" << 0;
        // Cells without a leading number count as 0, and text after the digits is ignored: "abc"
        // equals "0", and "12abc" equals "12".
        QTest::newRow("empty is 0") << ""
                                    << "5" << -1;
        QTest::newRow("no number is 0") << "abc"
                                        << "0" << 0;
        QTest::newRow("leading number") << "12abc"
                                        << "12" << 0;
        QTest::newRow("blanks before the number") << "  7"
                                                  << "10" << -1;
        QTest::newRow("negative") << "-2"
                                  << "1" << -1;
        // INT_MAX minus -2 does not fit into a 32-bit int, so a comparison by subtraction in that
        // type could give the wrong sign.
        QTest::newRow("no overflow") << QString::number(INT_MAX) << "-2" << 1;
        // Clamping the larger value to 32 bits would make both sides equal and give 0 instead of
        // 1.
        QTest::newRow("beyond 32 bits") << "99999999999"
                                        << "2147483647" << 1;
    }
    void numberComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        QCOMPARE(compareCellNumbers(a, b), sign);
        // Swapped arguments must turn the sign round, and 0 must stay 0, or the order of a sorted
        // list would depend on which row is compared first.
        QCOMPARE(compareCellNumbers(b, a), -sign);
    }

    void painting()
    {
        QVERIFY(rowIsStriped(0));
        QVERIFY(!rowIsStriped(1));
        QVERIFY(rowIsStriped(4));
        // The line falls on the last pixel inside the column: 149 for a width of 150. The flag
        // moves it one pixel further left, to 148.
        QCOMPARE(columnLineX(150, false), 149);
        QCOMPARE(columnLineX(150, true), 148);
        QCOMPARE(columnLineX(15, false), 14);
    }

    void removeCaption()
    {
        QCOMPARE(removeRowCaption(0), QString());
        QCOMPARE(removeRowCaption(1), QString("Remove Row"));
        QCOMPARE(removeRowCaption(2), QString("Remove Rows"));
        QCOMPARE(removeRowCaption(100000), QString("Remove Rows"));
    }

    // A repeat tag is <r in either letter case, then a number above 0 with fewer than four digits,
    // then the closing bracket.
    void repeatTags_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("repeats");
        QTest::newRow("none") << "<f0> <l0>" << false;
        QTest::newRow("<r25>") << "<f0><r25>" << true;
        QTest::newRow("capital R") << "<f0><R3>" << true;
        QTest::newRow("<r0>") << "<f0><r0>" << false;
        QTest::newRow("four digits") << "<f0><r1000>" << false;
        QTest::newRow("no closing") << "<f0><r5" << false;
        QTest::newRow("first counts") << "<r5><r7>" << true;
        QTest::newRow("replace tag alone") << "<f0><replacetag1>" << false;
        // The search stops at the first <r it meets. Here that is the start of the replace tag,
        // which has no number after it, so the valid <r3> behind it is never reached.
        QTest::newRow("replace tag first, as formulation reads it") << "<replacetag1><r3>" << false;
    }
    void repeatTags()
    {
        QFETCH(QString, formula);
        QFETCH(bool, repeats);
        QCOMPARE(formulaRepeats(formula), repeats);
    }

    // The option is locked in two cases: no check is left, which means internal is false and node
    // is 0, or the formula holds a repeat tag, even with both checks on.
    void appendNumberRule_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("locked");
        QTest::newRow("both checks") << true << 2 << "<f0>" << false;
        QTest::newRow("internal only") << true << 0 << "<f0>" << false;
        QTest::newRow("node only") << false << 1 << "<f0>" << false;
        QTest::newRow("no check left") << false << 0 << "<f0>" << true;
        QTest::newRow("repeat, both checks") << true << 2 << "<f0><r4>" << true;
        // A node of -1 means that no item is chosen. It is not treated like 0, so the option stays
        // free.
        QTest::newRow("no item chosen") << false << -1 << "<f0>" << false;
    }
    void appendNumberRule()
    {
        QFETCH(bool, internal);
        QFETCH(int, node);
        QFETCH(QString, formula);
        QFETCH(bool, locked);
        QCOMPARE(appendNumberLocked(internal, node, formula), locked);
    }
};

QTEST_GUILESS_MAIN(TestPaneRules)
#include "tst_panerules.moc"
