// Where the custom text export without a header puts a field between quotes: only where a value of the table, a line
// break or a colon of the template would not read back as it stands.
#include "export/text/RecordPlan.h"

#include "TextTestSupport.h"
#include "accounts/UsersModule.h"

#include <QTest>

using namespace textexport;
using namespace texttest;

class TestTextQuoting : public QObject
{
    Q_OBJECT

private slots:
    void quotedWhereAValueWouldSplitItsField_data();
    void quotedWhereAValueWouldSplitItsField();
};

// Without a header a field is quoted only where a value of the table would not read back as it stands (it would end
// its field or its record, or the import would take it for an escape), or where it holds a line break or, under
// ":", a colon of the template; a template's own delimiter and another delimiter's character leave it as it stands
// and still separate fields. Between quotes a colon is text, also under ":".
void TestTextQuoting::quotedWhereAValueWouldSplitItsField_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("columnTemplate");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("record");
    QTest::newRow("the delimiter") << "," << "<First Name>" << "Smith, Jr." << "\"Smith, Jr.\"";
    QTest::newRow("a quote, doubled") << "," << "<First Name>" << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("a CR") << "\t" << "<First Name>" << "a\rb" << "\"a\rb\"";
    QTest::newRow("the template's text goes inside") << "," << "x <First Name> y" << "a,b" << "\"x a,b y\"";
    QTest::newRow("the template's own delimiter") << "," << "<First Name>,<Last Name>" << "Ann" << "Ann,Berg";
    QTest::newRow("another delimiter's character") << "\t" << "<First Name>" << "a,b;c:d" << "a,b;c:d";
    QTest::newRow("a colon under a colon") << ":" << "<First Name>" << "pa:ss" << "\"pa:ss\"";
    QTest::newRow("the import's colon under a colon") << ":" << "<First Name>" << "Room<colon> 3" << "\"Room: 3\"";
    QTest::newRow("a URL under a colon") << ":" << "<First Name>" << "AFP://srv/x" << "\"AFP://srv/x\"";
    QTest::newRow("a quoted column's colon tag") << ":" << "<First Name><colon>x" << "a:b" << "\"a:b:x\"";
    QTest::newRow("a colon tag under a colon") << ":" << "<First Name><colon>x" << "ab" << "\"ab:x\"";
    QTest::newRow("a colon tag elsewhere") << "," << "<First Name><colon>x" << "ab" << "ab:x";
    QTest::newRow("a template's URL under a colon") << ":" << "afp://<First Name>:x" << "srv" << "\"afp://srv\":x";
    QTest::newRow("a template's URL elsewhere") << ";" << "afp://<First Name>;x" << "srv" << "afp://srv;x";
    QTest::newRow("the line feed tag") << "," << "a<linefeed><First Name>" << "b" << "\"a\nb\"";
    // Only the field that needs them is quoted: the template's own delimiter still makes two fields.
    QTest::newRow("a quoted field beside the template's own delimiter")
        << "," << "<First Name>,<Last Name>" << "Smith, Jr." << "\"Smith, Jr.\",Berg";
    QTest::newRow("a colon tag beside the template's own colon")
        << ":" << "<First Name>:<Last Name><colon>x" << "Ann" << "Ann:\"Berg:x\"";
    QTest::newRow("the import's colon elsewhere") << "," << "<First Name>" << "Room<colon> 3" << "Room: 3";
    QTest::newRow("a backslash at the end") << "," << "<First Name>" << "C\\temp\\" << "\"C\\temp\\\"";
    QTest::newRow("a backslash at the end, then text") << "," << "<First Name>x" << "C\\" << "\"C\\x\"";
    // A backslash anywhere is quoted, a template's own too: outside quotes it may be read as an escape.
    QTest::newRow("a backslash at the start") << "," << "<First Name>" << "\\temp" << "\"\\temp\"";
    QTest::newRow("a backslash inside") << "\t" << "<First Name>" << "C\\temp" << "\"C\\temp\"";
    QTest::newRow("a backslash under a colon") << ":" << "<First Name>" << "D\\" << "\"D\\\"";
    QTest::newRow("a template's backslash") << ";" << "\\\\srv\\<First Name>" << "Ann" << "\"\\\\srv\\Ann\"";
    QTest::newRow("a template's backslash before its own delimiter")
        << "," << "<First Name>\\,<Last Name>" << "Ann" << "\"Ann\\\",Berg";
    QTest::newRow("a backslash before a colon") << "," << "<First Name>" << "a\\:b" << "\"a\\:b\"";
    QTest::newRow("the import's line feed") << "\t" << "<First Name>" << "a<LineFeed>" << "\"a\n\"";
    QTest::newRow("a line break in the stored form") << "," << "<First Name>" << "a\\\nb" << "\"a\nb\"";
    // A record of one empty field: an empty line would be no record to any reader.
    QTest::newRow("an empty value") << "," << "<First Name>" << "" << "\"\"";
    QTest::newRow("an empty value beside another") << "," << "<First Name>,<empty>" << "" << ",";
}

void TestTextQuoting::quotedWhereAValueWouldSplitItsField()
{
    QFETCH(QString, delimiter);
    QFETCH(QString, columnTemplate);
    QFETCH(QString, firstName);
    QFETCH(QString, record);
    freshTable(1);
    UsersModule::firstname[1] = firstName;
    UsersModule::lastname[1] = "Berg";
    const TextRecordPlan plan({columnTemplate}, RecordFormat::forHeader(delimiter, QString()));
    QString out;
    plan.appendRecord(out, 1, 0, 1025);
    QCOMPARE(out, record);
}

QTEST_GUILESS_MAIN(TestTextQuoting)
#include "tst_textquoting.moc"
