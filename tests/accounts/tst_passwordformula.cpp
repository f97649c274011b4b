// The password formula tags: every tag on a sample row, byte-exact matching, and the consequences of the
// replacement order.

#include "AccountsTestSupport.h"

#include "accounts/PasswordFormula.h"
#include "accounts/RowTags.h"

#include <QTest>

// Runs formulas through Module1::mpsub and compares the returned text exactly, so a tag that is
// not recognised must come back unchanged. Two data tables drive the sample() helper: one keeps
// its default row values, the other also varies the number, the uid and the first word. The last
// test calls mpsub directly with values that themselves contain tag text, then passes a guarded
// result on to preplace.
class TestPasswordFormula : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row as well as before every test function, so no row
    // builds on the one before it.
    void init() { freshAccounts(); }
    void tags_data();
    void tags();
    void orderConsequences_data();
    void orderConsequences();
    void valuesAreData();
};

namespace {

// Sample values: number 4711, words "apple", "river", "stone", name "anna.berg", group "7b", first "anna",
// last "berg", uid 1001, student ID "20231234", imported password "Secret9".
QString sample(const QString& formula, int number = 4711, int uid = 1001, const QString& word1 = "apple")
{
    // Most parameters are strings, so swapped arguments would still compile; the sample values all
    // differ so that a swap shows up in the results.
    return Module1::mpsub(number, word1, "river", "stone", "anna.berg", "7b", "anna", "berg", formula, uid, "20231234",
                          "Secret9");
}

} // namespace

void TestPasswordFormula::tags_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no tags") << "fixed!"
                             << "fixed!";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("initial formula") << "<aw><n2>"
                                     << "stone11";
    QTest::newRow("<fw> = <fw0>") << "<fw>|<fw0>"
                                  << "apple|apple";
    QTest::newRow("<FW> = <FW0>") << "<FW>|<FW0>"
                                  << "APPLE|APPLE";
    QTest::newRow("<Fw> = <Fw0>") << "<Fw>|<Fw0>"
                                  << "Apple|Apple";
    QTest::newRow("second word") << "<sw>|<SW0>|<Sw>"
                                 << "river|RIVER|River";
    QTest::newRow("third word") << "<aw0>|<AW>|<Aw0>|<Aw>"
                                << "stone|STONE|Stone|Stone";
    // The digit counts characters from the front of the word, and the letter case of the tag sets
    // the case of what is left: 2 on "apple" with "<FW2>" gives "AP".
    QTest::newRow("<fw3> <FW2> <Fw4>") << "<fw3>|<FW2>|<Fw4>"
                                       << "app|AP|Appl";
    // A count beyond the word's length is no error and adds no padding: "river" has five letters,
    // so 9 yields all of them.
    QTest::newRow("<sw9> whole word") << "<sw9>"
                                      << "river";
    QTest::newRow("<aw5> <AW1> <Aw3>") << "<aw5>|<AW1>|<Aw3>"
                                       << "stone|S|Sto";
    // The third word's digits stop at 5, unlike the second word's, which reach 9.
    QTest::newRow("<aw6> is no tag") << "<aw6>"
                                     << "<aw6>";
    QTest::newRow("<fW> mixed case is no tag") << "<fW>|<fW2>"
                                               << "<fW>|<fW2>";
    // Number tags count from the end, not the front: 3 on 4711 gives "711".
    QTest::newRow("<n1>..<n4>") << "<n1>|<n2>|<n3>|<n4>"
                                << "1|11|711|4711";
    QTest::newRow("<n0> <n5> <N2> are no tags") << "<n0><n5><N2>"
                                                << "<n0><n5><N2>";
    QTest::newRow("<u0> <u4>") << "<u0>|<u4>"
                               << "anna.berg|anna";
    QTest::newRow("<g0> <g1>") << "<g0>|<g1>"
                               << "7b|7";
    QTest::newRow("<f0> <f2> <l0> <l9>") << "<f0>|<f2>|<l0>|<l9>"
                                         << "anna|an|berg|berg";
    QTest::newRow("<i0> <uid>") << "<i0>|<uid>"
                                << "1001|1001";
    // The uid is padded with zeros to ten digits before its end is taken: 1001 becomes 0000001001,
    // whose last nine digits are 000001001.
    QTest::newRow("<i3> last of ten digits") << "<i3>|<i9>"
                                             << "001|000001001";
    // Student ID digits also come from the end, but without padding: 9 on an eight-digit ID
    // returns just the eight.
    QTest::newRow("<d0> <d3> <d9>") << "<d0>|<d3>|<d9>"
                                    << "20231234|234|20231234";
    // "<P0>" inserts the imported password with its case untouched, unlike the upper-case word
    // tags.
    QTest::newRow("<p0> <P0> <p3>") << "<p0>|<P0>|<p3>"
                                    << "Secret9|Secret9|Sec";
    QTest::newRow("<P3> upper case is no tag") << "<P3>"
                                               << "<P3>";
    QTest::newRow("<F2> upper-case row tag stays") << "<F2><U0>"
                                                   << "<F2><U0>";
    QTest::newRow("two digits stay") << "<u10>"
                                     << "<u10>";
    // mpsub leaves "<uname>" alone; makepassword fills it afterwards, on the built-in path only.
    QTest::newRow("other languages' tags stay") << "<m0><fn><ln><s0><r><uname>"
                                                << "<m0><fn><ln><s0><r><uname>";
}

void TestPasswordFormula::tags()
{
    QFETCH(QString, formula);
    QFETCH(QString, expected);
    QCOMPARE(sample(formula), expected);
}

void TestPasswordFormula::orderConsequences_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("uid");
    QTest::addColumn<QString>("word1");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one-digit number padded") << "<n4>" << 7 << 1 << "apple"
                                             << "0007";
    QTest::newRow("five-digit number cut") << "<n2>|<n4>" << 98765 << 1 << "apple"
                                           << "65|8765";
    // The digits come from the absolute value, then get padded: -22 becomes 0022. The custom path
    // can produce such a negative seed.
    QTest::newRow("negative number without its sign") << "<n1>|<n2>|<n4>" << -22 << 1 << "apple"
                                                      << "2|22|0022";
    // A uid of 0 counts as none for the whole-value tags, while "<i4>" still pads it to four
    // zeros.
    QTest::newRow("uid 0: nothing whole, zeros numbered") << "[<i0>][<uid>]<i4>" << 1 << 0 << "apple"
                                                          << "[][]0000";
    // A word is data: tag text in it is never read by a later step.
    QTest::newRow("word holding <n2> keeps it") << "<fw>" << 42 << 1 << "ab<n2>"
                                                << "ab<n2>";
    QTest::newRow("word holding <g0> keeps it") << "<fw>" << 1 << 1 << "x<g0>"
                                                << "x<g0>";
    QTest::newRow("word holding <fw0> keeps it") << "<sw>" << 1 << 1 << "apple"
                                                 << "river";
    // Upper-casing covers the whole word, tag text included, and the resulting "<N1>" is not
    // replaced by the digit 5.
    QTest::newRow("upper form of a word with a tag") << "<FW>" << 5 << 1 << "a<n1>"
                                                     << "A<N1>";
    QTest::newRow("<uid> before the <u family") << "<uid><u1>" << 1 << 55 << "apple"
                                                << "55a";
}

void TestPasswordFormula::orderConsequences()
{
    QFETCH(QString, formula);
    QFETCH(int, number);
    QFETCH(int, uid);
    QFETCH(QString, word1);
    QFETCH(QString, expected);
    QCOMPARE(sample(formula, number, uid, word1), expected);
}

void TestPasswordFormula::valuesAreData()
{
    // A first name holding a tag keeps it, whether its step is over when the name is inserted ("<fw0>") or not.
    QCOMPARE(Module1::mpsub(1, "apple", "", "", "", "", "<fw0>", "", "<f0>", 0, "", ""), QString("<fw0>"));
    // Reading the inserted name again would turn it into "ap", the first two letters of "apple".
    QCOMPARE(Module1::mpsub(1, "apple", "", "", "", "", "<fw2>", "", "<f0>", 0, "", ""), QString("<fw2>"));
    QCOMPARE(Module1::mpsub(1, "apple", "", "", "", "", "", "x<n2><u1>", "<l0>", 0, "", ""), QString("x<n2><u1>"));
    // An imported password holding a character tag stays that text after the per-row tags of the built-in path.
    sizeTable(1);
    // Guarded output is an intermediate form: it has to go through preplace before it is compared
    // or used.
    const QString guarded =
        Module1::mpsub(1, "", "", "", "", "", "", "", "<p0><tab>", 0, "", "a<tab>b", Module1::ValueTags::Guarded);
    QCOMPARE(Module1::preplace(guarded, 1, 0, false), QString("a<tab>b\t"));
}

// Starts a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestPasswordFormula)
#include "tst_passwordformula.moc"
