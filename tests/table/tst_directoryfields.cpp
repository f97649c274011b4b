// The fields of a directory import file's records in the table: each value as the directory holds it, in the form
// the exports read back (a list's values split again as they were), and the build that keeps them exactly.
#include "TableTestSupport.h"
#include "export/common/ExportFormat.h"
#include "table/DirectoryFields.h"

#include <QTest>

using usertable::FieldForm;

// Checks the form in which directory fields enter the table, at three depths. Single fields go
// through the converter chosen by their heading, lists are joined and split again by the exports'
// own splitter, and a whole source line is built into the module's arrays. The last runs through
// global Module1 state, so the source and its flags have to be set before the build. Backslashes
// in the literals are doubled for C++; the comments below show the characters themselves.
class TestDirectoryFields : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so arrays and flags filled by one build do not
    // reach the next.
    void init() { freshTable(); }

    void tableValues_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("field"); // as the reader leaves it in the row
        QTest::addColumn<QString>("value"); // as the table keeps it
        const QString name = QStringLiteral("Real Name");
        QTest::newRow("escaped comma") << name << "Smith\\, Ann"
                                       << "Smith, Ann";
        QTest::newRow("escaped backslash") << name << "pa\\\\ss"
                                           << "pa\\ss";
        QTest::newRow("at the start") << name << "\\\\\\,a"
                                      << "\\,a";
        QTest::newRow("at the end") << name << "a\\,\\\\"
                                    << "a,\\";
        QTest::newRow("escaped colon stays a marker") << name << "a<colon>b"
                                                      << "a<colon>b";
        QTest::newRow("stored line break stays") << name << "a\\\nb"
                                                 << "a\\\nb";
        // The first two of the three backslashes become one; the third belongs to the line break
        // and stays with it.
        QTest::newRow("backslash, then a line break") << name << "a\\\\\\\nb"
                                                      << "a\\\\\nb";
        QTest::newRow("a backslash before anything else") << name << "C<colon>\\x"
                                                          << "C<colon>\\x";
        QTest::newRow("blanks are kept") << name << " Ann "
                                         << " Ann ";
        const QString keywords = QStringLiteral("Keywords separated by ,");
        QTest::newRow("list: a comma inside a value") << keywords << "a\\,b,c"
                                                      << "a\\,b,c";
        // The pair stays doubled here. Halved, it would leave a\,b, which a split reads as one
        // value with a comma inside instead of two values.
        QTest::newRow("list: a backslash ends a value") << keywords << "a\\\\,b"
                                                        << "a\\\\,b";
        QTest::newRow("list: a backslash and a comma inside a value") << keywords << "a\\\\\\,b"
                                                                      << "a\\\\\\,b";
        QTest::newRow("list: a backslash elsewhere") << keywords << "a\\\\b,c\\\\"
                                                     << "a\\b,c\\";
        QTest::newRow("list: empty values") << keywords << "a,,b,"
                                            << "a,,b,";
        // The leading comma has to stay, or ann would move from second place to first.
        QTest::newRow("short names: an empty first value") << "Short Name"
                                                           << ",ann"
                                                           << ",ann";
        QTest::newRow("comment: a comma") << "Comment"
                                          << "a\\,b"
                                          << "a,b";
        // Unlike in a real name, the pair before the comma stays doubled while the comma loses its
        // own escape: a\\\,b becomes a\\,b.
        QTest::newRow("comment: a backslash before a comma") << "Comment"
                                                             << "a\\\\\\,b"
                                                             << "a\\\\,b";
        // The pair stays doubled before a colon marker as well.
        QTest::newRow("weblog: a backslash before a colon") << "Weblog URI"
                                                            << "a\\\\<colon>b"
                                                            << "a\\\\<colon>b";
        QTest::newRow("IM handles") << "IM Handle"
                                    << "AIM<colon>ann,JABBER<colon>a\\,b\\\\<colon>"
                                    << "AIM<colon>ann,JABBER<colon>a\\,b\\\\<colon>";
    }
    void tableValues()
    {
        QFETCH(QString, heading);
        QFETCH(QString, field);
        QFETCH(QString, value);
        // The heading alone selects the form, so a wrong choice in fieldFormFor fails here just as
        // a wrong conversion does.
        QCOMPARE(usertable::tableValue(field, usertable::fieldFormFor(heading)), value);
    }

    // A list of values, each holding what the list form must keep apart, comes back from the exports' split whole.
    void listsSplitBackAsTheyWere_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("plain") << QStringList{"a", "b"};
        QTest::newRow("commas") << QStringList{",a", "b,", ","};
        QTest::newRow("backslashes") << QStringList{"\\a", "b\\", "\\", "c\\\\"};
        QTest::newRow("backslashes before commas") << QStringList{"a\\,b", "\\\\,", "\\,\\"};
        QTest::newRow("empty values") << QStringList{"", "ann", ""};
        QTest::newRow("one value") << QStringList{"x\\,y\\"};
    }
    void listsSplitBackAsTheyWere()
    {
        QFETCH(QStringList, values);
        // Only the round trip is compared, so the joined text may change as long as both sides
        // agree on it.
        QCOMPARE(exportcommon::splitValues(usertable::listText(values)), values);
    }

    // The build from a directory import file's records keeps every value exactly; the same lines as plain text are
    // trimmed and keep their escapes as text, as before.
    void buildKeepsTheDirectoryValues_data()
    {
        QTest::addColumn<bool>("directoryFile");
        QTest::addColumn<QStringList>("stored"); // short names, real name, password, keywords, comment
        QTest::newRow("directory import file")
            << true << QStringList{"asmith,a\\,s", "Smith, Ann ", "pa\\ss", "x,,y\\\\,", "Room<colon> 3, left"};
        // The short names and keywords match the row above, since their list form keeps those
        // escapes; the real name, password and comment differ.
        QTest::newRow("plain text") << false
                                    << QStringList{"asmith,a\\,s", "Smith\\, Ann", "pa\\\\ss", "x,,y\\\\,",
                                                   "Room<colon> 3\\, left"};
    }
    void buildKeepsTheDirectoryValues()
    {
        QFETCH(bool, directoryFile);
        QFETCH(QStringList, stored);
        // The header describes five fields separated by colons, and passing true marks it as a
        // line to ignore, so the record lands in row 1.
        delimitedSource({"0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 5 dsAttrTypeStandard:RecordName "
                         "dsAttrTypeStandard:RealName dsAttrTypeStandard:Password dsAttrTypeStandard:Keywords "
                         "dsAttrTypeStandard:Comment",
                         "asmith,a\\,s:Smith\\, Ann :pa\\\\ss:x,,y\\\\,:Room<colon> 3\\, left"},
                        QStringLiteral(":"), true);
        // Set in both runs after the source, which leaves this flag alone; it is the only input
        // that differs between them.
        Module1::DirectoryFileRows = directoryFile;
        RecordedWindow window;
        QVERIFY(usertable::build({"Short Name", "Real Name", "Password", "Keywords separated by ,", "Comment"},
                                 window.link()));
        using namespace UsersModule;
        QCOMPARE(QStringList({ishortname[1], iusername[1], ipassword[1], iKeyword[1], ASIPComment[1]}), stored);
        // The grid shows what the table holds.
        QCOMPARE(Module1::ImportMatrix.at(1, 2), iusername[1]);
    }
};

QTEST_GUILESS_MAIN(TestDirectoryFields)
#include "tst_directoryfields.moc"
