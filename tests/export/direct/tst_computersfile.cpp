// The computers file and the computer-groups file: their headers, the Ethernet address escaping, what every value
// becomes in a record, the groups and their members, and a golden pair of files for five computers.
#include "export/direct/ComputersFile.h"

#include "DirectTestSupport.h"
#include "TestData.h"
#include "export/direct/ComputersExport.h"
#include "export/common/ExportFormat.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace directtest;

// One table row as the group tests need it. The order of the fields matters, because groups_data
// fills rows by braces: {"a", "5A"} is computer a in group 5A. The type stands outside the unnamed
// namespace, since Q_DECLARE_METATYPE must be used at global scope, and QList<Row> serves as a
// data column.
struct Row
{
    QString name;
    QString group;
};
Q_DECLARE_METATYPE(Row)

namespace {

// The data directory macro must expand to a string literal, as it is joined with the path at
// compile time. The closing slash is part of the value, so file names are appended to it directly.
const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/export/direct/");

// Makes the table exactly as long as the list, so an empty list gives a table without rows.
// Addresses stay empty, since group records hold only names.
void fillRows(const QList<Row>& rows)
{
    exporttest::freshTable(int(rows.size()));
    // The list counts from 0 and the table from 1, so rows[0] goes into table row 1.
    for (qsizetype i = 0; i < rows.size(); ++i)
        setComputer(int(i + 1), rows[i].name, QString(), rows[i].group);
}

// The groups as the plain reading of the collection has it: a search of the list so far for every row, and a
// pass over all rows for every group. Groups of one name without regard to case are one record: the explicit
// groups once each, an imported group of an explicit group's name in that group.
std::vector<QString> literalGroupRecords()
{
    auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    QStringList list;
    for (int row = 1; row <= Module1::numofusers; ++row) {
        const QString g = UsersModule::ASIPGroupI[row];
        if (g.isEmpty())
            continue;
        // A group that matches an explicit name is left out here. Its computers are not lost,
        // because an explicit group's record takes every row of the table.
        bool explicitName = false;
        for (const QString& e : UsersModule::MOSXGroups)
            explicitName = explicitName || same(e, g);
        bool listed = false;
        for (const QString& l : list)
            listed = listed || same(l, g);
        // The spelling met first is the one kept: rows with 5a, 5A and b leave the list 5a, b.
        if (!explicitName && !listed)
            list.append(g);
    }
    // Builds name:name:members for the rows that the predicate accepts by row number. Names are
    // escaped one by one before the join, so the only bare commas are those between members:
    // "lab,1" and "b" become lab\,1,b. Without an accepted row the third field is empty, but its
    // separator stays.
    auto record = [](const QString& g, const std::function<bool(int)>& member) {
        QStringList names;
        for (int row = 1; row <= Module1::numofusers; ++row) {
            if (member(row)) // a computer without a name is an empty member
                names.append(exportcommon::escapeValue(UsersModule::ComputerName[row]));
        }
        const QString e = exportcommon::escapeValue(g);
        return e + u':' + e + u':' + names.join(u',');
    };
    // Explicit names are reduced the same way, first spelling first: Lab, Carts, LAB leaves Lab,
    // Carts.
    QStringList explicitGroups;
    for (const QString& e : UsersModule::MOSXGroups) {
        bool listed = false;
        for (const QString& l : explicitGroups)
            listed = listed || same(l, e);
        if (!listed)
            explicitGroups.append(e);
    }
    std::vector<QString> records;
    // The predicate ignores the row's own group, so even a computer without a group is a member of
    // each explicit group.
    for (const QString& e : explicitGroups)
        records.push_back(record(e, [](int) { return true; }));
    // Compares without regard to case again, so that rows spelled differently from the kept name
    // still count as members.
    for (const QString& g : list)
        records.push_back(record(g, [&](int row) { return same(UsersModule::ASIPGroupI[row], g); }));
    return records;
}

} // namespace

// Qt Test runs the private slots as tests, except for the reserved names: a slot ending in _data
// supplies the rows for the test of the same name, and init runs before each test function and
// again before each data row.
class TestComputersFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void headers();
    void addressEscaping_data();
    void addressEscaping();
    void tableEscapingIsKeptAndRepeatable();
    void record_data();
    void record();
    void groups_data();
    void groups();
    void groupsMatchThePlainCollection();
    void fiveComputersGoldenFiles();
};

// The table and the two Module1 members are shared by the whole program, so they are reset here to
// keep one test or data row from seeing what the last one left.
void TestComputersFile::init()
{
    exporttest::freshTable(0);
    Module1::alert = {};
    Module1::progress = {};
}

void TestComputersFile::headers()
{
    using namespace exportdirect;
    // The lengths are pinned as numbers, so a character gained or lost anywhere in a header fails
    // here, even where the text would still parse.
    QCOMPARE(computersHeader().size(), 224);
    QCOMPARE(computerGroupsHeader().size(), 147);
    QString error;
    // A header alone has to parse to no records. The error text is checked as well, because an
    // empty list by itself would not show that the header was accepted.
    QVERIFY(recordsOf((computersHeader() + "\n").toUtf8(), &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(recordsOf((computerGroupsHeader() + "\n").toUtf8(), &error).isEmpty());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(computersHeader().endsWith("dsAttrTypeStandard:MCXFlags"));
    QVERIFY(computerGroupsHeader().endsWith("dsAttrTypeStandard:GroupMembership"));
}

// Escaping goes by the whole address: where one colon already has its backslash, the rest is left
// alone, so 00\:11:22:33 comes back unchanged, while 00:11 would become 00\:11.
void TestComputersFile::addressEscaping_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("six pairs") << "00:11:22:33:44:55"
                               << R"(00\:11\:22\:33\:44\:55)";
    QTest::newRow("escaped already") << R"(00\:11\:22\:33\:44\:55)"
                                     << R"(00\:11\:22\:33\:44\:55)";
    QTest::newRow("partly escaped stays as it is") << R"(00\:11:22:33)"
                                                   << R"(00\:11:22:33)";
    QTest::newRow("no colons") << "0011.2233.4455"
                               << "0011.2233.4455";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("trailing colon") << "00:"
                                    << R"(00\:)";
}

void TestComputersFile::addressEscaping()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(exportdirect::escapedEthernetAddress(address), expected);
    // The expected text is fed in again and must come out the same, so each data row also proves
    // that a second pass adds no further backslashes.
    QCOMPARE(exportdirect::escapedEthernetAddress(expected), expected);
}

void TestComputersFile::tableEscapingIsKeptAndRepeatable()
{
    exporttest::freshTable(3);
    setComputer(1, "a", "00:11:22:33:44:55");
    setComputer(2, "b", R"(00\:11:22)");
    setComputer(3, "c", "");
    Module1::EscapeEthernetAddresses();
    // A copy by value, which the second pass over the table cannot change.
    const QStringList once = UsersModule::EthernetAddress;
    // Element 0 is skipped because table rows count from 1.
    QCOMPARE(once.mid(1), (QStringList{R"(00\:11\:22\:33\:44\:55)", R"(00\:11:22)", ""}));
    Module1::EscapeEthernetAddresses();
    QCOMPARE(UsersModule::EthernetAddress, once);
}

// The first six columns are input, the rest expected output. A record has six fields and so five
// bare colons, of which the last two fields are empty in every row here: lab\:03::::: is a name
// followed by five empty fields.
void TestComputersFile::record_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("batchKeywords");
    QTest::addColumn<QString>("batchComment");
    QTest::addColumn<QString>("record");
    // What the directory reads back: name, address, keywords, comment.
    QTest::addColumn<QStringList>("readName");
    QTest::addColumn<QStringList>("readAddress");
    QTest::addColumn<QStringList>("readKeywords");
    QTest::addColumn<QStringList>("readComment");

    // An empty list stands for a field without a value. It also equals what QMap::value returns
    // for a key that is not there, so the check holds in either case.
    const QStringList none;
    QTest::newRow("plain") << "lab-01"
                           << R"(00\:11\:22)"
                           << ""
                           << ""
                           << ""
                           << ""
                           << R"(lab-01:00\:11\:22::::)" << QStringList{"lab-01"} << QStringList{"00:11:22"} << none
                           << none;
    QTest::newRow("colon in the name") << "lab:03"
                                       << ""
                                       << ""
                                       << ""
                                       << ""
                                       << ""
                                       << R"(lab\:03:::::)" << QStringList{"lab:03"} << none << none << none;
    // A bare comma would part the name into the two values lab and 04, so it has to be written
    // with a backslash.
    QTest::newRow("comma in the name adds no value")
        << "lab,04"
        << ""
        << ""
        << ""
        << ""
        << ""
        << R"(lab\,04:::::)" << QStringList{"lab,04"} << none << none << none;
    // Unlike the pass over the table, which leaves a partly escaped address alone, the record must
    // escape the colon that is still bare, without doubling the backslash already there: 00\:11:22
    // becomes 00\:11\:22.
    QTest::newRow("partly escaped address")
        << "a"
        << R"(00\:11:22)"
        << ""
        << ""
        << ""
        << ""
        << R"(a:00\:11\:22::::)" << QStringList{"a"} << QStringList{"00:11:22"} << none << none;
    QTest::newRow("comment with a comma")
        << "a"
        << ""
        << ""
        << "Cart 1, left"
        << ""
        << ""
        << R"(a:::Cart 1\, left::)" << QStringList{"a"} << none << none << QStringList{"Cart 1, left"};
    // A backslash before a comma counts as an escape and is not doubled, so it is gone when the
    // comment is read back. The next row shows the other case: in C:\temp the backslash stands
    // before a letter, is plain text and is doubled.
    QTest::newRow("comment with an escaped comma")
        << "a"
        << ""
        << ""
        << R"(has \, one)"
        << ""
        << ""
        << R"(a:::has \, one::)" << QStringList{"a"} << none << none << QStringList{"has , one"};
    QTest::newRow("backslash and colon in the comment")
        << "a"
        << ""
        << ""
        << R"(C:\temp)"
        << ""
        << ""
        << R"(a:::C\:\\temp::)" << QStringList{"a"} << none << none << QStringList{R"(C:\temp)"};
    QTest::newRow("colon tag stays inside the comment")
        << "a"
        << ""
        << ""
        << "Room<colon>5"
        << ""
        << ""
        << R"(a:::Room\:5::)" << QStringList{"a"} << none << none << QStringList{"Room:5"};
    QTest::newRow("file server address in the comment")
        << "a"
        << ""
        << ""
        << "afp://srv/share"
        << ""
        << ""
        << R"(a:::afp\://srv/share::)" << QStringList{"a"} << none << none << QStringList{"afp://srv/share"};
    // The batch comment replaces the row's own. The line feed is kept with a backslash in front of
    // it, so the reader takes it as part of the value and not as the end of the record.
    QTest::newRow("line feed in the batch comment keeps one line")
        << "a"
        << ""
        << ""
        << "row"
        << ""
        << "line1\nline2"
        << "a:::line1\\\nline2::" << QStringList{"a"} << none << none << QStringList{"line1\nline2"};
    // The tag is filled with the row's group, which record() sets to Library for every data row.
    QTest::newRow("batch comment with the row's group")
        << "a"
        << ""
        << ""
        << "row"
        << ""
        << "<igroup> desk"
        << "a:::Library desk::" << QStringList{"a"} << none << none << QStringList{"Library desk"};
    // A value of the list is data: tag text in it is written as it stands.
    QTest::newRow("tag text in the row's values")
        << "pc<igroup>"
        << ""
        << "k<uname>,<tab>"
        << "<igroup> desk"
        << ""
        << ""
        << "pc<igroup>::k<uname>,<tab>:<igroup> desk::" << QStringList{"pc<igroup>"} << none
        << QStringList{"k<uname>", "<tab>"} << QStringList{"<igroup> desk"};
    QTest::newRow("a batch keyword's tag filled with a value")
        << "a"
        << ""
        << ""
        << ""
        << "<igroup>,x"
        << ""
        << "a::Library,x:::" << QStringList{"a"} << none << QStringList{"Library", "x"} << none;
    QTest::newRow("row keywords") << "a"
                                  << ""
                                  << "math,science"
                                  << ""
                                  << ""
                                  << ""
                                  << "a::math,science:::" << QStringList{"a"} << none << QStringList{"math", "science"}
                                  << none;
    QTest::newRow("batch keywords win") << "a"
                                        << ""
                                        << "x,y"
                                        << ""
                                        << "lab,cart"
                                        << ""
                                        << "a::lab,cart:::" << QStringList{"a"} << none << QStringList{"lab", "cart"}
                                        << none;
    // The escaped comma belongs to the first keyword and the bare one parts the two, so a\,b,c:d
    // reads back as "a,b" and "c:d". Only the colon gains a backslash.
    QTest::newRow("keyword with an escaped comma")
        << "a"
        << ""
        << R"(a\,b,c:d)"
        << ""
        << ""
        << ""
        << R"(a::a\,b,c\:d:::)" << QStringList{"a"} << none << QStringList{"a,b", "c:d"} << none;
}

void TestComputersFile::record()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, keywords);
    QFETCH(QString, comment);
    QFETCH(QString, batchKeywords);
    QFETCH(QString, batchComment);
    QFETCH(QString, record);
    exporttest::freshTable(1);
    setComputer(1, name, address, "Library", keywords, comment);
    // Both batch values are set for each data row, also when empty, because a value that is not
    // empty takes the place of the row's own keywords or comment.
    Module1::DORURKeywords = batchKeywords;
    Module1::CommentBatch = batchComment;

    // The buffer starts with old text to prove that the builder replaces what it is given and does
    // not append to it.
    QString built = QStringLiteral("the last row's record");
    exportdirect::buildComputerRecord(built, 1);
    QCOMPARE(built, record);
    QCOMPARE(exportcommon::fieldCount(built), exportdirect::ComputersFieldCount);

    QString error;
    // The record is read back under the real header, which also checks that each value stands in
    // the column that the header names for it.
    const Records read = recordsOf((exportdirect::computersHeader() + "\n" + built + "\n").toUtf8(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Has to come before first(), which must not be called on an empty list.
    QCOMPARE(read.size(), 1);
    const QMap<QString, QStringList> values = read.first();
    QTEST(values.value("RecordName"), "readName");
    QTEST(values.value("ENetAddress"), "readAddress");
    QTEST(values.value("Keywords"), "readKeywords");
    QTEST(values.value("Comment"), "readComment");
}

// Expected records are in output order: explicit groups as given, then imported groups in the
// order their names first appear in the table.
void TestComputersFile::groups_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("explicitGroups");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("spellings of one group are one, named as first met")
        << QList<Row>{{"a", "5A"}, {"b", "5a"}, {"c", "6B"}} << QStringList{} << ""
        << QStringList{"5A:5A:a,b", "6B:6B:c"};
    QTest::newRow("explicit groups first, with every computer")
        << QList<Row>{{"a", "5A"}, {"b", ""}} << QStringList{"All", "Carts"} << ""
        << QStringList{"All:All:a,b", "Carts:Carts:a,b", "5A:5A:a"};
    QTest::newRow("empty table keeps three fields")
        << QList<Row>{} << QStringList{"All", "Lab"} << "" << QStringList{"All:All:", "Lab:Lab:"};
    // The directory keeps one record of a name, compared without regard to case: groups of one name are one record
    // with every member, never two of which the directory keeps the last.
    QTest::newRow("an imported group of an explicit group's name is that group")
        << QList<Row>{{"a", "library"}, {"b", "5A"}} << QStringList{"Library"} << ""
        << QStringList{"Library:Library:a,b", "5A:5A:b"};
    // Same rows and same result as above: a value in ComputerListNaming does not change the
    // records.
    QTest::newRow("the same with a group name")
        << QList<Row>{{"a", "library"}, {"b", "5A"}} << QStringList{"Library"} << "Labs"
        << QStringList{"Library:Library:a,b", "5A:5A:b"};
    QTest::newRow("explicit groups that differ by case are one")
        << QList<Row>{{"a", ""}, {"b", "lab"}} << QStringList{"Lab", "Carts", "LAB"} << ""
        << QStringList{"Lab:Lab:a,b", "Carts:Carts:a,b"};
    // Three spellings that differ only in case, one with a capital and two with a small first
    // letter, make one group. The explicit spelling is the one written. Folding only A to Z would
    // leave more than one record.
    QTest::newRow("case outside ASCII")
        << QList<Row>{{"a", QStringLiteral("\u00C4rzte")}, {"b", QStringLiteral("\u00E4rzte")}}
        << QStringList{QStringLiteral("\u00E4RZTE")} << ""
        << QStringList{QStringLiteral("\u00E4RZTE:\u00E4RZTE:a,b")};
    QTest::newRow("a name twice is listed twice, an empty name as an empty member")
        << QList<Row>{{"a", "G"}, {"", "G"}, {"a", "G"}} << QStringList{"All"} << ""
        << QStringList{"All:All:a,,a", "G:G:a,,a"};
    // The leading comma is the empty first member. A join that adds a comma only once some text is
    // there would lose it and give G:G:b.
    QTest::newRow("an empty name first") << QList<Row>{{"", "G"}, {"b", "G"}} << QStringList{} << ""
                                         << QStringList{"G:G:,b"};
    QTest::newRow("names that hold separators stay one value")
        << QList<Row>{{"lab,1", "5:A"}, {"lab\\2", "5:A"}} << QStringList{"All"} << ""
        << QStringList{R"(All:All:lab\,1,lab\\2)", R"(5\:A:5\:A:lab\,1,lab\\2)"};
}

void TestComputersFile::groups()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, explicitGroups);
    QFETCH(QString, groupName);
    QFETCH(QStringList, records);
    fillRows(rows);
    UsersModule::MOSXGroups = explicitGroups;
    Module1::ComputerListNaming = groupName;

    const std::vector<QString> built = exportdirect::groupRecords(exportdirect::collectImportedGroups());
    // Turned into a QStringList so that it has the type of the data column.
    QCOMPARE(QStringList(built.begin(), built.end()), records);
    QString file = exportdirect::computerGroupsHeader() + "\n";
    for (const QString& r : built) {
        QCOMPARE(exportcommon::fieldCount(r), exportdirect::ComputerGroupsFieldCount);
        file += r + "\n";
    }
    QString error;
    // Only the error matters here: the whole file, header included, must parse.
    recordsOf(file.toUtf8(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Compares the export's groups with the slow, plain collection above on random tables. Values come
// from short lists, so that repeated names, spellings differing by case and empty entries turn up
// often.
void TestComputersFile::groupsMatchThePlainCollection()
{
    const QStringList groupChoices{"", "a", "A", "b", "B", "c", "5a", "5A"};
    const QStringList nameChoices{"", "m1", "m2", "m,3", "m:4"};
    // The fixed seed gives the same tables on every run, so a failure can be repeated.
    QRandomGenerator random(24);
    for (int round = 0; round < 300; ++round) {
        QList<Row> rows;
        // Gives 0 to 11 rows, so empty tables are covered too.
        const int n = int(random.bounded(12));
        for (int i = 0; i < n; ++i)
            rows.append({nameChoices[random.bounded(int(nameChoices.size()))],
                         groupChoices[random.bounded(int(groupChoices.size()))]});
        fillRows(rows);
        // init runs once for all 300 rounds, so the last round's explicit groups have to be
        // removed here.
        UsersModule::MOSXGroups.clear();
        // Adds 0 to 2 explicit groups. The index is 1 plus 0 to 6, which skips the empty name at
        // index 0. The same name may be drawn twice, or in both cases.
        for (int e = int(random.bounded(3)); e > 0; --e)
            UsersModule::MOSXGroups.append(groupChoices[1 + random.bounded(int(groupChoices.size()) - 1)]);
        // The plain collection does not look at this value, so the comparison also shows that it
        // has no effect on the records.
        Module1::ComputerListNaming = random.bounded(2) ? QStringLiteral("x") : QString();

        const std::vector<QString> fast = exportdirect::groupRecords(exportdirect::collectImportedGroups());
        QCOMPARE(fast, literalGroupRecords());
    }
}

void TestComputersFile::fiveComputersGoldenFiles()
{
    fiveComputers();
    QTemporaryDir dir;
    Module1::fim = kit::FolderItem(dir.filePath("computers.txt"));
    // No file is chosen for the groups. The export is then expected to write them next to the
    // computers file, with -groups before the extension.
    Module1::fimg = kit::FolderItem();
    Module1::EscapeEthernetAddresses();
    QCOMPARE(Module1::RunComputersExport(), Module1::ComputersExportEnd::Finished);

    const QByteArray computers = readFile(dir.filePath("computers.txt"));
    const QByteArray groups = readFile(dir.filePath("computers-groups.txt"));
    // With the variable set, the golden files are rewritten from this run, so the comparisons
    // below then hold by themselves. Look over the changed files before keeping them. Both QFile
    // objects end with this block, which closes them and writes out their buffers before the files
    // are read again.
    if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
        QFile a(Fixtures + "five-computers.txt"), b(Fixtures + "five-computers-groups.txt");
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write(computers);
        b.write(groups);
    }
    QCOMPARE(computers, readFile(Fixtures + "five-computers.txt"));
    QCOMPARE(groups, readFile(Fixtures + "five-computers-groups.txt"));
    QString error;
    QCOMPARE(recordsOf(computers, &error).size(), 5);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // "Library" is an explicit and an imported group: one record, with every computer.
    QCOMPARE(lines(groups).size(), 4);
    // Three records and the header make the four lines counted above.
    QCOMPARE(recordsOf(groups, &error).size(), 3);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Supplies a main with a QCoreApplication, so the test runs without a display. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestComputersFile)
#include "tst_computersfile.moc"
