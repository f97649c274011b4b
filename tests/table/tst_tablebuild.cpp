#include "TableTestSupport.h"
#include "TestData.h"
#include "import/HandOver.h"
#include "import/SourceFile.h"

#include <QFile>
#include <QTest>

namespace {

// Rows 1 to numofusers of the grid model, columns 1 to icols joined by TAB.
QStringList gridModelRows()
{
    QStringList rows;
    for (int r = 1; r <= Module1::numofusers; ++r) {
        QStringList cells;
        for (int c = 1; c <= Module1::icols; ++c)
            cells << Module1::ImportMatrix.at(r, c);
        rows << cells.join(u'\t');
    }
    return rows;
}

} // namespace

class TestTableBuild : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        freshTable();
        UsersModule::firstname[0] = QStringLiteral("scratch");
        Module1::ImportedShellPath = QStringLiteral("/srv/pupils.csv");
        Module1::sor = QStringList{"First Name"};
    }

    // A comma file with a header, ignored fields, repeated headings and every kind of rule: the grid model as
    // expected, the arrays by their rules, the window told in order.
    void delimitedFile()
    {
        delimitedSource(fixtureLines("pupils.csv"), ",", true);
        const QStringList fields = fixtureLines("pupils-fields.txt");
        QCOMPARE(fields.size(), 12);
        RecordedWindow window;
        QVERIFY(usertable::build(fields, window.link()));

        QCOMPARE(Module1::numofusers, 10);
        QCOMPARE(Module1::icols, 10);
        QCOMPARE(Module1::ImportedFields,
                 (QStringList{QString(), "First Name", "First Name", "Last Name", "Group(s)", "Group(s)", "User ID",
                              "Password Type", "Server URL", "Comment", "Primary Group ID"}));
        QCOMPARE(Module1::ImportMatrix.ubound(1), 10);
        QCOMPARE(Module1::ImportMatrix.ubound(2), 10);
        QCOMPARE(gridModelRows(), fixtureLines("pupils-grid.tsv"));

        using namespace UsersModule;
        QCOMPARE(firstname, (QStringList{"scratch", "Ann", "", "", "Cara", "Eva", "Finn", "Gus", "", "Hana", "Ivo"}));
        QCOMPARE(Module1::Users[1]->Groups, (QStringList{"5a", "art"}));
        QCOMPARE(Module1::Users[2]->Groups, (QStringList{"6b", ""}));
        QCOMPARE(Module1::Users[4]->Groups, (QStringList{"7c", "drama; choir"}));
        QCOMPARE(ASIPGroupI[4], QString("7c"));
        QCOMPARE(uid, (QList<int>{0, 1025, 1026, 0, 77, 2000, 2001, 2002, 0, 3003, 9999}));
        // A negative group ID is none the directory keeps: the row has no Primary Group ID, and the alert says so.
        QCOMPARE(iPrimaryGID[4], 0);
        QCOMPARE(Module1::alert.message, QString("Some Primary Group IDs were left out."));
        QCOMPARE(passwordtype[2], QString("ENCRYPTED"));
        QCOMPARE(passwordtype[5], QString("ClearText"));
        QCOMPARE(iServerURL[1], QString("afp://srv/home"));
        QCOMPARE(ASIPComment[1], QString(" Room<colon> 5 "));
        QVERIFY(tableInStep());

        QCOMPARE(window.calls,
                 (QStringList{"Rows: 10", "clear grid", "status /srv/pupils.csv", "reset buttons", "view data"}));
        QVERIFY(Module1::hasusers);
        QVERIFY(Module1::sor.isEmpty());
    }

    // The header option skips the first line only; a second build on the same lines gives the same table.
    void headerAndRepeat()
    {
        QStringList lines{"name"};
        for (int k = 1; k <= 10; ++k)
            lines << QStringLiteral("pupil %1").arg(k);
        delimitedSource(lines, ",", true);
        RecordedWindow window;
        QVERIFY(usertable::build({"Full Name"}, window.link()));
        const QStringList first = tableDump();
        QCOMPARE(window.rowLabel, QString("Rows: 10"));
        QCOMPARE(UsersModule::fullname.at(1), QString("pupil 1"));
        QCOMPARE(UsersModule::fullname.at(10), QString("pupil 10"));
        Module1::hasusers = false;
        QVERIFY(usertable::build({"Full Name"}, window.link()));
        QCOMPARE(tableDump(), first);
    }

    // The delimiter is the first character of Module1::delim; quotes mean nothing; a line with fewer fields than
    // the field list gives empty values.
    void delimiters_data()
    {
        QTest::addColumn<QString>("delim");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("comma") << ","
                               << "a,b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("tab") << "\t"
                             << "a\tb,x\tc" << QStringList{"a", "b,x", "c"};
        QTest::newRow("semicolon") << ";"
                                   << "a;;c" << QStringList{"a", "", "c"};
        QTest::newRow("colon, longer text") << ":x"
                                            << "a:b:c:d" << QStringList{"a", "b", "c"};
        QTest::newRow("short line") << ","
                                    << "a" << QStringList{"a", "", ""};
        QTest::newRow("trailing delimiter") << ","
                                            << "a,b," << QStringList{"a", "b", ""};
        QTest::newRow("empty line") << ","
                                    << "" << QStringList{"", "", ""};
        // Quoted fields, as spreadsheets write them.
        QTest::newRow("quoted comma") << ","
                                      << "\"Smith, Jr.\",7c,x" << QStringList{"Smith, Jr.", "7c", "x"};
        QTest::newRow("quoted delimiter of a semicolon file") << ";"
                                                             << "a;\"b;c\";d" << QStringList{"a", "b;c", "d"};
        QTest::newRow("doubled quote inside") << ","
                                              << "\"say \"\"hi\"\"\",b,c" << QStringList{"say \"hi\"", "b", "c"};
        QTest::newRow("quoted empty field") << ","
                                            << "\"\",b,\"\"" << QStringList{"", "b", ""};
        QTest::newRow("quote inside an unquoted field stays") << ","
                                                              << "O\"Neil,a\"b\",c" << QStringList{"O\"Neil", "a\"b\"", "c"};
        QTest::newRow("text after the closing quote") << ","
                                                      << "\"a\"x,b,c" << QStringList{"ax", "b", "c"};
        QTest::newRow("unmatched quote is text") << ","
                                                 << "\"a,b,c" << QStringList{"\"a", "b", "c"};
        QTest::newRow("quoted line break") << ","
                                           << "\"two\nlines\",b,c" << QStringList{"two\nlines", "b", "c"};
        // The table reads a backslash before a line feed as its stored line break: the value's own is doubled.
        QTest::newRow("quoted backslash before a line break")
            << "," << "\"two\\\nlines\\\\\n\",b,c" << QStringList{"two\\\\\nlines\\\\\\\n", "b", "c"};
    }
    void delimiters()
    {
        QFETCH(QString, delim);
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        delimitedSource({line}, delim);
        RecordedWindow window;
        usertable::build({"Comment", "Mail Attribute", "Expire"}, window.link());
        QCOMPARE((QStringList{Module1::ImportMatrix.at(1, 1), Module1::ImportMatrix.at(1, 2),
                              Module1::ImportMatrix.at(1, 3)}),
                 cells);
    }

    // A class list a spreadsheet saved: read as the import reads a chosen file, every pupil keeps the last name, the
    // group and the student ID of its row, a quoted line break is one value and a doubled quote one quote.
    void spreadsheetClassList()
    {
        const importer::DelimitedSource source = importer::readDelimitedSource(
            QStringLiteral(KAV_TEST_DATA_DIR "/import/classlist-quoted.csv"), kit::Encoding::UTF8);
        QCOMPARE(int(source.problem), int(importer::SourceProblem::None));
        Module1::delim = QStringLiteral(",");
        Module1::ignoreFirstLine = true;
        importer::handOverDelimited(source.hints, source.rows);
        QCOMPARE(Module1::numofusers, 4);
        RecordedWindow window;
        QVERIFY(usertable::build({"First Name", "Last Name", "Group(s)", "Comment", "Student ID"}, window.link()));
        QCOMPARE(Module1::numofusers, 3);
        using namespace UsersModule;
        QCOMPARE(lastname.mid(1, 3), (QStringList{"Smith, Jr.", "Berg", "O\"Neil"}));
        QCOMPARE(firstname.at(3), QString("Eve \"E\""));
        QCOMPARE(Module1::Users[1]->Groups, QStringList{"7c"});
        QCOMPARE(Module1::Users[2]->Groups, QStringList{"7c"});
        QCOMPARE(Module1::Users[3]->Groups, QStringList{"8a"});
        QCOMPARE(ASIPComment.mid(1, 3), (QStringList{"plain", "two\r\nlines", "a, b, c"}));
        QCOMPARE(Module1::studentID.mid(1, 3), (QStringList{"1001", "1002", "1003"}));
        QCOMPARE(Module1::ImportMatrix.at(1, 2), QString("Smith, Jr."));
    }

    // A roster as Python's csv module writes it, read under "," as the import window reads it once Comma is chosen:
    // each quoted value is stored as it was read, its line breaks (CR, LF, CR LF), backslashes and tag text as they
    // stand; unquoted text keeps the import's own escapes.
    void pythonRosterKeepsItsQuotedValues()
    {
        const importer::DelimitedSource source = importer::readDelimitedSourceUnder(
            QStringLiteral(KAV_TEST_DATA_DIR "/import/python-quoted.csv"), kit::Encoding::UTF8, u',');
        QCOMPARE(int(source.problem), int(importer::SourceProblem::None));
        importer::handOverDelimited(source.hints, source.rows);
        Module1::delim = QStringLiteral(",");
        Module1::ignoreFirstLine = true;
        RecordedWindow window;
        QVERIFY(usertable::build({"First Name", "Last Name", "Comment"}, window.link()));
        QCOMPARE(Module1::numofusers, 5);
        using namespace UsersModule;
        QCOMPARE(firstname.mid(1, 5), (QStringList{"Ann", "Bob", "\\Cy\\", "Dee", "Eve"}));
        QCOMPARE(lastname.mid(1, 5),
                 (QStringList{"C:\\temp\\", "say \"hi\"", "a,b", "tab\there", QString::fromUtf8("line\u2028sep")}));
        QCOMPARE(ASIPComment.mid(1, 5), (QStringList{"two\nlines", "cr\rinside", "crlf\r\ninside", "x<colon>y",
                                                     "\\\n and afp<colon>//s"}));
    }

    // A directory import file whose header declares "," between fields, read under Comma as its header says: an
    // escaped comma stays in its value, and every escape the directory's import tool takes back is taken back.
    void directoryFileUnderItsDeclaredDelimiter()
    {
        const importer::DelimitedSource source = importer::readDelimitedSource(
            QStringLiteral(KAV_TEST_DATA_DIR "/import/ds-comma-header.txt"), kit::Encoding::UTF8);
        QCOMPARE(int(source.problem), int(importer::SourceProblem::None));
        QVERIFY(source.hints.directoryFile);
        importer::handOverDelimited(source.hints, source.rows);
        QVERIFY(Module1::ignoreFirstLine);
        Module1::delim = QStringLiteral(",");
        RecordedWindow window;
        QVERIFY(usertable::build({"Short Name", "Last Name", "City"}, window.link()));
        QCOMPARE(Module1::numofusers, 3);
        using namespace UsersModule;
        QCOMPARE(ishortname.mid(1, 3), (QStringList{"u1", "u2", "u3"}));
        QCOMPARE(lastname.mid(1, 3), (QStringList{"a,b", "C\\temp\\", "cr\rinside"}));
        // The line break stays in the table's stored form; the escaped colon is the import's marker.
        QCOMPARE(LDAPcity.mid(1, 3), (QStringList{"Town", "two\\\nlines", "D<colon>x;y\tz\\"}));
    }

    // Which rows name someone decides the result, the status and the drawing.
    void namedRows_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("named");
        QTest::newRow("short name only") << QStringList{"Short Name"} << QStringList{"ab"} << true;
        QTest::newRow("computer name only") << QStringList{"Computer Name"} << QStringList{"lab-1"} << true;
        QTest::newRow("last name") << QStringList{"Last Name"} << QStringList{"Berg"} << true;
        QTest::newRow("real name") << QStringList{"Real Name"} << QStringList{"Anna Berg"} << true;
        QTest::newRow("middle name is no name") << QStringList{"Middle Name"} << QStringList{"M"} << false;
        QTest::newRow("blank name") << QStringList{"First Name"} << QStringList{"   "} << false;
        QTest::newRow("all ignored") << QStringList{"<ignore>", "<IGNORE>"} << QStringList{"a,b"} << false;
        QTest::newRow("named after nameless rows")
            << QStringList{"First Name", "Comment"} << QStringList{",x", ",y", "Cara,z", "Dan,w"} << true;
    }
    void namedRows()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, lines);
        QFETCH(bool, named);
        delimitedSource(lines);
        RecordedWindow window;
        QCOMPARE(usertable::build(fields, window.link()), named);
        QCOMPARE(Module1::hasusers, named);
        const QString rows = QStringLiteral("Rows: %1").arg(lines.size());
        if (named) {
            QCOMPARE(window.calls,
                     (QStringList{rows, "clear grid", "status /srv/pupils.csv", "reset buttons", "view data"}));
            QVERIFY(Module1::sor.isEmpty());
        } else {
            QCOMPARE(window.calls, (QStringList{rows, "clear grid"}));
            QCOMPARE(Module1::sor, QStringList{"First Name"});
        }
        // The table holds the source all the same, and every row has a password type.
        for (int r = 1; r <= Module1::numofusers; ++r)
            QCOMPARE(UsersModule::passwordtype[r], QString("ClearText"));
        QVERIFY(UsersModule::tableInStep());
    }

    // A source without lines gives no rows, whatever the header option, and element 0 stays.
    void noLines_data()
    {
        QTest::addColumn<bool>("header");
        QTest::addColumn<QStringList>("tline");
        QTest::newRow("no line") << false << QStringList{QString()};
        QTest::newRow("no line, header option") << true << QStringList{QString()};
        QTest::newRow("header only") << true << QStringList{QString(), "name"};
        QTest::newRow("no element at all") << true << QStringList{};
    }
    void noLines()
    {
        QFETCH(bool, header);
        QFETCH(QStringList, tline);
        Module1::tline = tline;
        Module1::ignoreFirstLine = header;
        RecordedWindow window;
        QVERIFY(!usertable::build({"First Name"}, window.link()));
        QCOMPARE(Module1::numofusers, 0);
        QCOMPARE(window.rowLabel, QString("Rows: 0"));
        QVERIFY(UsersModule::tableInStep());
        QCOMPARE(UsersModule::firstname, QStringList{"scratch"});
        QCOMPARE(Module1::ImportMatrix.ubound(1), 0);
    }

    // Both XML layouts fill their fixed columns, as read; the header option plays no part.
    void xmlLayouts_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("grid");
        QTest::newRow("server export") << true
                                       << QStringList{"1025\tpupil1\tPupil One\tcrypt\tpw1",
                                                      "-5\t p2 \tP. Two\tclearText\t", "abc"}
                                       << QStringList{"User ID", "Short Name", "Username", "Password Type", "Password"}
                                       << QStringList{"1025\tpupil1\tPupil One\tcrypt\tpw1",
                                                      "-5\t p2 \tP. Two\tclearText\t", "0\t\t\t\t"};
        QTest::newRow("user list") << false << QStringList{"pupil2\tP. Two\tclearText\t", "x\ty\tencrypted\tz"}
                                   << QStringList{"Username", "Short Name", "Password Type", "Password"}
                                   << QStringList{"pupil2\tP. Two\tclearText\t", "x\ty\tencrypted\tz"};
    }
    void xmlLayouts()
    {
        QFETCH(bool, server);
        QFETCH(QStringList, records);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, grid);
        Module1::tline = QStringList{QString()} + records;
        Module1::IsXML = true;
        Module1::isXxML = server;
        Module1::ignoreFirstLine = true; // left over from an earlier delimited import
        Module1::delim = QStringLiteral(",");
        Module1::hasusers = true; // the import sets it before the build
        Module1::numofusers = int(records.size());
        RecordedWindow window;
        QVERIFY(usertable::build({"<ignore>"}, window.link()));
        QCOMPARE(Module1::numofusers, records.size());
        QCOMPARE(Module1::icols, headings.size());
        QCOMPARE(Module1::ImportedFields, QStringList{QString()} + headings);
        QCOMPARE(gridModelRows(), grid);
        QVERIFY(Module1::sor.isEmpty());
        using namespace UsersModule;
        if (server) {
            QCOMPARE(uid, (QList<int>{0, 1025, -5, 0}));
            QCOMPARE(ishortname, (QStringList{QString(), "pupil1", " p2 ", ""}));
            QCOMPARE(iusername, (QStringList{QString(), "Pupil One", "P. Two", ""}));
            QCOMPARE(passwordtype, (QStringList{QString(), "crypt", "clearText", ""}));
            QCOMPARE(ipassword, (QStringList{QString(), "pw1", "", ""}));
        } else {
            QCOMPARE(iusername, (QStringList{QString(), "pupil2", "x"}));
            QCOMPARE(ishortname, (QStringList{QString(), "P. Two", "y"}));
            QCOMPARE(passwordtype, (QStringList{QString(), "clearText", "encrypted"}));
        }
        for (int r = 1; r <= Module1::numofusers; ++r)
            QVERIFY(Module1::Users[r]->Groups.isEmpty());
        QVERIFY(tableInStep());
        QVERIFY(window.calls.endsWith("view data"));
    }

    // XML records that name nobody still give a drawn grid and true, and leave the status and buttons alone.
    void xmlWithoutNames()
    {
        Module1::tline = QStringList{QString(), "\t\t\t", "\t\t\t"};
        Module1::IsXML = true;
        Module1::isXxML = false;
        Module1::hasusers = true;
        RecordedWindow window;
        QVERIFY(usertable::build({}, window.link()));
        QCOMPARE(window.calls, (QStringList{"Rows: 2", "clear grid", "view data"}));
        QCOMPARE(UsersModule::passwordtype[1], QString());
    }

    // Rows that name the same few groups over and over, and rows whose groups never repeat, in either order and
    // with a second groups column after the first: every record holds its own groups, and a change to one record's
    // groups or one row's texts reaches no other row.
    void repeatedAndUniqueGroups_data()
    {
        QTest::addColumn<bool>("repeatingFirst");
        QTest::addColumn<bool>("secondColumn");
        QTest::newRow("repeating, then unique") << true << false;
        QTest::newRow("unique, then repeating") << false << false;
        QTest::newRow("repeating, then unique, two groups columns") << true << true;
    }
    void repeatedAndUniqueGroups()
    {
        QFETCH(bool, repeatingFirst);
        QFETCH(bool, secondColumn);
        const int rows = 10000;
        auto groupOf = [&](int k) {
            const bool repeating = (k <= rows / 2) == repeatingFirst;
            return repeating ? QStringLiteral("Class %1").arg(k % 3) : QStringLiteral("g%1").arg(k);
        };
        QStringList lines;
        for (int k = 1; k <= rows; ++k)
            lines << QStringLiteral("p%1, %2 ,art%3").arg(k).arg(groupOf(k)).arg(k % 2);
        delimitedSource(lines);
        RecordedWindow window;
        const QStringList fields{"First Name", "Group(s)", secondColumn ? "Group(s)" : "<ignore>"};
        QVERIFY(usertable::build(fields, window.link()));
        QCOMPARE(Module1::numofusers, rows);
        for (int k = 1; k <= rows; ++k) {
            const QStringList want = secondColumn ? QStringList{groupOf(k), QStringLiteral("art%1").arg(k % 2)}
                                                  : QStringList{groupOf(k)};
            QCOMPARE(Module1::Users[k]->Groups, want);
            QCOMPARE(UsersModule::ASIPGroupI[k], groupOf(k));
            // The cell of the last groups column shows every group of the row.
            QCOMPARE(Module1::ImportMatrix.at(k, secondColumn ? 3 : 2), want.join(u','));
            QCOMPARE(UsersModule::firstname[k], QStringLiteral("p%1").arg(k));
        }
        // Rows 3 and 6 (or 5003 and 5006) name "Class 0".
        const int a = repeatingFirst ? 3 : rows / 2 + 3;
        const int b = a + 3;
        QCOMPARE(Module1::Users[a]->Groups.constFirst(), Module1::Users[b]->Groups.constFirst());
        Module1::Users[a]->Groups[0] = QStringLiteral("changed");
        Module1::Users[a]->Groups.append(QStringLiteral("more"));
        UsersModule::ASIPGroupI[a].append(u'!');
        UsersModule::firstname[a][0] = u'q';
        QCOMPARE(Module1::Users[b]->Groups.constFirst(), groupOf(b));
        QCOMPARE(Module1::Users[b]->Groups.size(), secondColumn ? 2 : 1);
        QCOMPARE(UsersModule::ASIPGroupI[b], groupOf(b));
        QCOMPARE(Module1::ImportMatrix.at(a, 2), groupOf(a));
        QCOMPARE(UsersModule::firstname[a + 1], QStringLiteral("p%1").arg(a + 1));
        QCOMPARE(Module1::ImportMatrix.at(a, 1), QStringLiteral("p%1").arg(a));
    }

    // A build leaves nothing of an earlier, bigger one: not in the arrays, the records or the grid model.
    void nothingOfAnEarlierBuild()
    {
        delimitedSource(fixtureLines("pupils.csv"), ",", true);
        RecordedWindow window;
        QVERIFY(usertable::build(fixtureLines("pupils-fields.txt"), window.link()));
        delimitedSource({"Zoe,Nickname"});
        Module1::hasusers = false;
        QVERIFY(usertable::build({"First Name", "Nickname"}, window.link()));
        const QStringList dump = tableDump();
        QCOMPARE(dump, (QStringList{"numofusers 1", "s0[0]=scratch", "s0[1]=Zoe", "s11[1]=ClearText",
                                    "groups[0]=", "groups[1]=", "matrix 1x2", "m(1,1)=Zoe"}));
    }
};

QTEST_GUILESS_MAIN(TestTableBuild)
#include "tst_tablebuild.moc"
