// A directory node in memory and on disk: duplicate handling, the store file, node paths and export columns.
#include "ds/DsExport.h"
#include "ds/DsImport.h"
#include "ds/DsNodeStore.h"

#include "TestData.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ds;

namespace {

// This header brings its own line feed, so records can be appended directly. Each record needs
// four unescaped colons, even when its last fields are empty.
const QByteArray UsersHeader = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 5 dsAttrTypeStandard:RecordName "
                               "dsAttrTypeStandard:UniqueID dsAttrTypeStandard:RealName dsAttrTypeStandard:Comment "
                               "dsAttrTypeStandard:Keywords\n";

ImportResult importText(NodeStore& node, const QByteArray& text, DuplicateOption option)
{
    ParsedFile parsed;
    FileError error;
    // QVERIFY cannot be used here: it leaves the function with a plain return, and this one has to
    // return a value. A text that does not parse is an error in the test itself, so the whole
    // program stops.
    if (!parseDirectoryFile(text, &parsed, &error))
        qFatal("unexpected parse error: %s", qPrintable(error.text()));
    // The type is read before the file is moved from. Within the call below, the order in which
    // the arguments are evaluated is not fixed, so the header could already be gone.
    const RecordType type = parsed.header.type;
    return applyRecords(node.table(type), std::move(parsed), option);
}

QByteArray exportText(const NodeStore& node, RecordType type, const QStringList& excluded = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The exported bytes are gathered in memory. A failing export stops the program, for the same
    // reason as in importText().
    if (!exportRecords(node, type, excluded, &buffer))
        qFatal("export failed");
    return buffer.data();
}

QByteArray readFixture(const QString& name)
{
    // A fixture that cannot be opened gives an empty array, which importText() then turns into a
    // fatal parse error.
    QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/ds/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record's values by attribute, from the node's export, for comparing records whatever their field order.
QMap<QString, QStringList> recordOf(const NodeStore& node, const QByteArray& name)
{
    // Reading goes through the export and the parser, so the tests using this helper also check
    // that exported text can be read back. Only the Users table is covered.
    ParsedFile parsed;
    FileError error;
    if (!parseDirectoryFile(exportText(node, RecordType::Users), &parsed, &error))
        qFatal("export not readable: %s", qPrintable(error.text()));
    QMap<QString, QStringList> out;
    for (qsizetype r = 0; r < parsed.records.size(); ++r) {
        // This compares the bytes of the first name exactly, whereas the table's own lookup
        // disregards case. A record renamed from jsmith to JSmith is therefore not found here
        // under its old spelling.
        if (parsed.records[r].name != name)
            continue;
        for (const QString& attribute : parsed.attributes) {
            const QStringList values = parsed.values(r, attribute);
            // Attributes without a value are left out, so an empty column and a missing one
            // compare equal. The key is the part after the colon: dsAttrTypeStandard:RealName
            // becomes RealName.
            if (!values.isEmpty())
                out.insert(attribute.mid(attribute.indexOf(u':') + 1), values);
        }
    }
    return out;
}

using Values = QMap<QString, QStringList>;

// U+FEFF and the rest (a QString made of UTF-8 drops a U+FEFF at its start).
QString feff(const char* rest)
{
    return QChar(0xFEFF) + QString::fromUtf8(rest);
}

} // namespace

// The class has no fields, and the tests that need a node build their own, so no test depends on
// what another one left behind. Tests with a _data slot run once for each of its rows, the others
// once.
class TestDsNode : public QObject
{
    Q_OBJECT

private slots:
    void duplicateLetters_data();
    void duplicateLetters();
    void duplicateOptions_data();
    void duplicateOptions();
    void recordWithoutNameFails();
    void duplicatesInsideOneFile();
    void manyRecordsAllArrive();
    void storeRoundTrip();
    void damagedStoreIsRefused_data();
    void damagedStoreIsRefused();
    void storeThatIsNoFileIsRefused();
    void namesFoundWithoutRegardToCase_data();
    void namesFoundWithoutRegardToCase();
    void zeroWidthNoBreakSpaceIsData_data();
    void zeroWidthNoBreakSpaceIsData();
    void nodePaths_data();
    void nodePaths();
    void exportColumnOrder_data();
    void exportColumnOrder();
};

void TestDsNode::duplicateLetters_data()
{
    QTest::addColumn<QString>("letter");
    // The value -1 stands for a text that must not be taken as an option; duplicateLetters() maps
    // an empty optional to it.
    QTest::addColumn<int>("option"); // -1: not an option
    QTest::newRow("O") << "O" << int(DuplicateOption::Overwrite);
    QTest::newRow("I") << "I" << int(DuplicateOption::Ignore);
    QTest::newRow("M") << "M" << int(DuplicateOption::Merge);
    QTest::newRow("A") << "A" << int(DuplicateOption::Append);
    QTest::newRow("N") << "N" << int(DuplicateOption::NoCheck);
    // The letters are matched exactly, so a lower-case one is refused rather than raised to a
    // capital.
    QTest::newRow("lower case") << "o" << -1;
    QTest::newRow("two letters") << "OI" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("other letter") << "X" << -1;
}

void TestDsNode::duplicateLetters()
{
    QFETCH(QString, letter);
    QFETCH(int, option);
    const std::optional<DuplicateOption> parsed = duplicateOptionFromLetter(letter);
    QCOMPARE(parsed ? int(*parsed) : -1, option);
    // Letters that were recognised are also turned back, which ties both directions of the mapping
    // together: a new option has to be added to both.
    if (parsed)
        QCOMPARE(QString(duplicateOptionLetter(*parsed)), letter);
}

void TestDsNode::duplicateOptions_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("outcome");
    // The alias Values is needed for QFETCH: the comma inside QMap<QString, QStringList> would be
    // read as a break between macro arguments.
    QTest::addColumn<Values>("expected");

    // The record before the second import. Comment is missing because its field was empty.
    const Values original{{"RecordName", {"jsmith"}},
                          {"UniqueID", {"1025"}},
                          {"RealName", {"John Smith"}},
                          {"Keywords", {"pupil", "class5a"}}};
    // UniqueID disappears, since the new record's field is empty and nothing of the old record is
    // kept. The name takes on the new spelling as well.
    QTest::newRow("O replaces the record whole") << int(DuplicateOption::Overwrite) << int(Outcome::Overwritten)
                                                 << Values{{"RecordName", {"JSmith"}},
                                                           {"RealName", {"J. Smith"}},
                                                           {"Comment", {"new: comment"}},
                                                           {"Keywords", {"class5a", "year5"}}};
    QTest::newRow("I keeps the old record") << int(DuplicateOption::Ignore) << int(Outcome::Ignored) << original;
    // Comment was the only empty attribute that the new record can fill. The others keep their old
    // values, even where the new ones differ.
    QTest::newRow("M fills only empty attributes") << int(DuplicateOption::Merge) << int(Outcome::Merged)
                                                   << Values{{"RecordName", {"jsmith"}},
                                                             {"UniqueID", {"1025"}},
                                                             {"RealName", {"John Smith"}},
                                                             {"Comment", {"new: comment"}},
                                                             {"Keywords", {"pupil", "class5a"}}};
    // Keywords gain year5 but not a second class5a. Values are compared with regard to case,
    // unlike the names that find the record, so JSmith is added next to jsmith.
    QTest::newRow("A appends values not there yet") << int(DuplicateOption::Append) << int(Outcome::Appended)
                                                    << Values{{"RecordName", {"jsmith", "JSmith"}},
                                                              {"UniqueID", {"1025"}},
                                                              {"RealName", {"John Smith", "J. Smith"}},
                                                              {"Comment", {"new: comment"}},
                                                              {"Keywords", {"pupil", "class5a", "year5"}}};
    // The record is refused and the old one stays as it was; NoCheck does not lead to two records
    // of one name.
    QTest::newRow("N refuses the existing name") << int(DuplicateOption::NoCheck) << int(Outcome::Failed) << original;
}

// An existing record meets a record of the same name (in other case) and a new one, under each option.
void TestDsNode::duplicateOptions()
{
    QFETCH(int, option);
    QFETCH(int, outcome);
    QFETCH(Values, expected);
    NodeStore node(QStringLiteral("/LDAPv3/127.0.0.1"));
    // The node is filled first. The table is empty at this point, so NoCheck finds no name to
    // refuse. The two colons after John Smith leave Comment empty, which is what Merge fills
    // later.
    importText(node, UsersHeader + "jsmith:1025:John Smith::pupil,class5a\nanna:1026:Anna Berg::\n",
               DuplicateOption::NoCheck);
    const ImportResult result =
        importText(node, UsersHeader + "JSmith::J. Smith:new\\: comment:class5a,year5\nben:1027:Ben Ode::\n",
                   DuplicateOption(option));

    // The result holds one entry for each record of the file, in file order, so entry 0 belongs to
    // JSmith and entry 1 to ben.
    QCOMPARE(result.records.size(), 2);
    QCOMPARE(int(result.records[0].outcome), outcome);
    QCOMPARE(result.records[0].line, 2);
    QCOMPARE(int(result.records[1].outcome), int(Outcome::Added));
    // ben was Added, which is not the outcome of the duplicate under any of the options, so the
    // count has to be 1.
    QCOMPARE(result.count(Outcome(outcome)), 1);
    if (outcome == int(Outcome::Failed))
        QCOMPARE(int(result.records[0].reason), int(Reason::NameExists));
    // Overwrite leaves the record under JSmith, the other options under jsmith. recordOf()
    // compares names exactly, so both spellings are tried.
    QCOMPARE(recordOf(node, "jsmith").isEmpty() ? recordOf(node, "JSmith") : recordOf(node, "jsmith"), expected);
    // anna is not in the second file and must come through each option unchanged.
    QCOMPARE(recordOf(node, "anna").value("RealName"), QStringList{"Anna Berg"});
    QCOMPARE(recordOf(node, "ben").value("UniqueID"), QStringList{"1027"});
    // These are jsmith, anna and ben. A fourth record would mean that the duplicate was stored
    // beside the old one.
    QCOMPARE(node.table(RecordType::Users).size(), 3);
}

void TestDsNode::recordWithoutNameFails()
{
    NodeStore node(QStringLiteral("/Local/Default"));
    // The first record has no name at all. The second has an empty first name followed by
    // "second", which does not make up for it. The third has nothing but a name, and that is
    // enough.
    const ImportResult result =
        importText(node, UsersHeader + ":1025:Nobody::\n,second:1:x::\nok::::\n", DuplicateOption::Overwrite);
    QCOMPARE(result.count(Outcome::Failed), 2);
    QCOMPARE(result.count(Outcome::Added), 1);
    QCOMPARE(node.table(RecordType::Users).size(), 1);
}

void TestDsNode::duplicatesInsideOneFile()
{
    NodeStore node(QStringLiteral("/Local/Default"));
    // The second record meets the first one of the same import, not one that was there before.
    // Names therefore have to be findable as soon as each record is added, and A has to match a.
    const ImportResult result = importText(node, UsersHeader + "a:1:First::x\nA:2:::y\n", DuplicateOption::Append);
    QCOMPARE(result.count(Outcome::Added), 1);
    QCOMPARE(result.count(Outcome::Appended), 1);
    // Append does not treat any attribute as single-valued, so even the user ID ends up with two
    // values.
    QCOMPARE(recordOf(node, "a").value("UniqueID"), (QStringList{"1", "2"}));
    QCOMPARE(recordOf(node, "a").value("Keywords"), (QStringList{"x", "y"}));
}

// A larger file: every record arrives once, in file order, and is found by its name.
void TestDsNode::manyRecordsAllArrive()
{
    // For i = 3 the line appended below is user3:5003:Name\\3\, J\:r:c\\n:k3,all. Its real name
    // reads back as Name\3, J:r, and its comment as c, a backslash and n.
    QByteArray text = UsersHeader;
    // Real names hold an escaped backslash, comma and colon; every third record has a comment.
    for (int i = 0; i < 2000; ++i)
        text += "user" + QByteArray::number(i) + ":" + QByteArray::number(5000 + i) + ":Name\\\\" +
                QByteArray::number(i) + "\\, J\\:r:" + (i % 3 ? "" : "c\\\\n") + ":k" + QByteArray::number(i % 7) +
                ",all\n";
    NodeStore node(QStringLiteral("/LDAPv3/127.0.0.1"));
    const ImportResult result = importText(node, text, DuplicateOption::NoCheck);
    QCOMPARE(result.count(Outcome::Added), 2000);
    const RecordTable& table = node.table(RecordType::Users);
    QCOMPARE(table.size(), 2000);
    // Every 97th record is looked up in capitals. The position must equal the record's place in
    // the file, so the table keeps the order of arrival.
    for (int i = 0; i < 2000; i += 97)
        QCOMPARE(table.indexOf("USER" + QByteArray::number(i)), qsizetype(i));

    ParsedFile exported;
    FileError error;
    // The export is parsed again, which shows that the escaped characters were written so that
    // they can be read back.
    QVERIFY2(parseDirectoryFile(exportText(node, RecordType::Users), &exported, &error), qPrintable(error.text()));
    QCOMPARE(exported.records.size(), 2000);
    for (int i = 0; i < 2000; ++i) {
        QCOMPARE(exported.records[i].name, "user" + QByteArray::number(i));
        QCOMPARE(exported.values(i, standardAttribute(u"RealName")),
                 QStringList{QStringLiteral("Name\\%1, J:r").arg(i)});
        QCOMPARE(exported.values(i, standardAttribute(u"Keywords")),
                 (QStringList{QStringLiteral("k%1").arg(i % 7), QStringLiteral("all")}));
    }
}

// Every record type saved and read back gives the same exports; a second save gives the same bytes.
void TestDsNode::storeRoundTrip()
{
    QTemporaryDir dir;
    // The LDAPv3 folder does not exist in the fresh temporary folder, so save() has to create it.
    const QString file = dir.filePath(QStringLiteral("LDAPv3/127.0.0.1.dsnode"));
    NodeStore node(QStringLiteral("/LDAPv3/127.0.0.1"));
    // importText() picks the table by the type in each fixture's header, so the four files fill
    // the tables of one node.
    for (const char* fixture : {"users.txt", "groups.txt", "computers.txt", "computergroups.txt"})
        importText(node, readFixture(QString::fromLatin1(fixture)), DuplicateOption::NoCheck);
    importText(node, UsersHeader + "jsmith::::extra\n", DuplicateOption::Merge); // a record the node rebuilt
    QString error;
    QVERIFY2(node.save(file, &error), qPrintable(error));
    // Masking with both read flags must leave nothing: neither the group nor others may read the
    // saved store.
    QCOMPARE(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // This node is built without a path, so the path compared below has to come from the store
    // file.
    NodeStore loaded;
    QVERIFY2(loaded.load(file, &error), qPrintable(error));
    QCOMPARE(loaded.nodePath(), node.nodePath());
    // Tables that no fixture filled would be compared too: their sizes and exports have to agree
    // as well.
    for (int t = 0; t < RecordTypeCount; ++t) {
        QCOMPARE(loaded.table(RecordType(t)).size(), node.table(RecordType(t)).size());
        QCOMPARE(exportText(loaded, RecordType(t)), exportText(node, RecordType(t)));
    }
    QFile first(file);
    QVERIFY(first.open(QIODevice::ReadOnly));
    // The bytes are kept in memory because the second save goes to the same file and replaces it.
    const QByteArray saved = first.readAll();
    first.close();
    QVERIFY2(loaded.save(file, &error), qPrintable(error));
    QFile second(file);
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), saved);

    NodeStore missing;
    // A missing store is not an error. load() succeeds and leaves a node without records, so a
    // first import needs no preparation.
    QVERIFY(missing.load(dir.filePath(QStringLiteral("none.dsnode")), &error));
    QVERIFY(missing.table(RecordType::Users).isEmpty());
}

void TestDsNode::damagedStoreIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    // A valid first line. The rows that use it get past this point and must be refused for what
    // follows it.
    const QByteArray start = "KavrelundDirectoryNode 1 /Local/Default\n";
    // One attribute is announced, so each record is just a name on a line of its own.
    const QByteArray header = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName\n";
    QTest::newRow("foreign file") << QByteArray("hello\n");
    // The table line promises 3 records but only a and b follow. A store cut off at a line end
    // would otherwise be read as complete.
    QTest::newRow("fewer records than counted") << start + "Records Users 3\n" + header + "a\nb\n";
    QTest::newRow("unknown table") << start + "Records Printers 1\n" + header + "a\n";
    // a and A are one name, because names are matched without regard to case. Both cannot stand in
    // one table.
    QTest::newRow("same name twice") << start + "Records Users 2\n" + header + "a\nA\n";
    // The table line says Groups while the header below it says Users.
    QTest::newRow("table of another type") << start + "Records Groups 1\n" + header + "a\n";
    // The length is given because the constructor would otherwise stop at the NUL: the four bytes
    // are a, NUL, b and the line feed.
    QTest::newRow("NUL byte in a record") << start + "Records Users 1\n" + header + QByteArray("a\0b\n", 4);
    // A line of 1,048,576 blanks stands where a table line is expected.
    QTest::newRow("endless line between tables") << start + QByteArray(1 << 20, ' ') + "\n";
}

void TestDsNode::damagedStoreIsRefused()
{
    QFETCH(QByteArray, text);
    NodeStore node;
    QString error;
    QVERIFY(!node.readText(text, &error));
    // A refusal has to explain itself, so an empty message fails the test even when the text was
    // refused.
    QVERIFY(!error.isEmpty());
}

// A store that a file of its own name does not hold is never read: a pipe would keep the tool waiting for ever.
void TestDsNode::storeThatIsNoFileIsRefused()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.dsnode"));
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    // If load() opened it without checking the kind of file first, this test would hang instead of
    // fail.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    NodeStore node;
    QString error;
    QVERIFY(!node.load(fifo, &error));
    QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
    // A folder is refused with a message of its own, different from the one for a pipe.
    QVERIFY(!node.load(dir.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("is a folder")), qPrintable(error));
}

// Names are found without regard to case, also where they are not ASCII or were escaped in the file.
void TestDsNode::namesFoundWithoutRegardToCase_data()
{
    QTest::addColumn<QByteArray>("lookup");
    // The position in the table, which is the order of the four records imported in the test, or
    // -1 when no record has the name.
    QTest::addColumn<int>("index");
    QTest::newRow("as stored") << QByteArray("jsmith") << 0;
    QTest::newRow("capitals") << QByteArray("JSMITH") << 0;
    QTest::newRow("stored with capitals") << QByteArray("anna") << 1;
    // The file has the capital letter as C3 96 and the lookup the small one as C3 B6. Folding the
    // case of ASCII bytes alone would not match them.
    QTest::newRow("non-ASCII in other case") << QByteArray("j\xC3\xB6rg") << 2;
    // The lookup uses the plain name, without the backslashes that the file needs before the comma
    // and the colon.
    QTest::newRow("escaped in the file") << QByteArray("Smith, J:r") << 3;
    // The whole name has to match; the first letters are not enough.
    QTest::newRow("beginning of a name") << QByteArray("jsmit") << -1;
    QTest::newRow("no such name") << QByteArray("nobody") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestDsNode::namesFoundWithoutRegardToCase()
{
    QFETCH(QByteArray, lookup);
    QFETCH(int, index);
    NodeStore node(QStringLiteral("/LDAPv3/127.0.0.1"));
    const ImportResult result =
        importText(node, UsersHeader + "jsmith:1:::\nAnna:2:::\nJ\xC3\x96RG:3:::\nsmith\\, j\\:r:4:::\n",
                   DuplicateOption::NoCheck);
    // All four must have been added, or the positions expected in the rows would be shifted.
    QCOMPARE(result.count(Outcome::Added), 4);
    QCOMPARE(node.table(RecordType::Users).indexOf(lookup), qsizetype(index));
}

// U+FEFF in a record is a character of its value or name, wherever the value is decoded (a value rewritten for an
// escape the standard form writes otherwise, a file whose header declares its own separators, an append) and in the
// names compared; only a mark at the very start of the file is a byte-order mark.
void TestDsNode::zeroWidthNoBreakSpaceIsData_data()
{
    // The UTF-8 bytes of U+FEFF. They serve both as the mark of a file and as a character within a
    // value.
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::addColumn<QByteArray>("first");  // imported first, without checking duplicates
    QTest::addColumn<QByteArray>("second"); // then, appending
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Values>("expected");
    QTest::addColumn<int>("records");
    // The mark opens the Comment field. The escaped semicolon means that the value has to be
    // decoded, and the character must still be there afterwards.
    QTest::newRow("an escaped semicolon")
        << UsersHeader + "a:1::" + bom + "x\\;y:\n"
        << QByteArray() << QByteArray("a")
        << Values{{"RecordName", {"a"}}, {"UniqueID", {"1"}}, {"Comment", {feff("x;y")}}} << 1;
    QTest::newRow("a header declaring ;")
        << QByteArray("0x0A 0x5C 0x3B 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName "
                      "dsAttrTypeStandard:Comment\nb;") +
               bom + "c\n"
        << QByteArray() << QByteArray("b") << Values{{"RecordName", {"b"}}, {"Comment", {feff("c")}}} << 1;
    // The second import brings y, the marked x and a plain x. The marked x is there already and is
    // not repeated, while the plain x is a different value and is added.
    QTest::newRow("an append") << UsersHeader + "a:1:::" + bom + "x\n"
                               << UsersHeader + "A::::y," + bom + "x,x\n"
                               << QByteArray("a")
                               << Values{{"RecordName", {"a", "A"}},
                                         {"UniqueID", {"1"}},
                                         {"Keywords", {feff("x"), "y", "x"}}}
                               << 1;
    // The first file gives two records, since the mark makes the names differ. ANN then appends
    // its keyword to the plain ann, so the marked record shows no Keywords.
    QTest::newRow("names that differ by it")
        << UsersHeader + bom + "ann:1:::\nann:2:::\n"
        << UsersHeader + "ANN::::k\n"
        << bom + "ann" << Values{{"RecordName", {feff("ann")}}, {"UniqueID", {"1"}}} << 2;
    // Two marks, two meanings: the one before the header is dropped, while the one after the
    // header begins the first record's name and stays.
    QTest::newRow("after the file's mark")
        << bom + UsersHeader + bom + "ann:1:::\n"
        << QByteArray() << bom + "ann" << Values{{"RecordName", {feff("ann")}}, {"UniqueID", {"1"}}} << 1;
}

void TestDsNode::zeroWidthNoBreakSpaceIsData()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, name);
    QFETCH(Values, expected);
    QFETCH(int, records);
    NodeStore node(QStringLiteral("/LDAPv3/127.0.0.1"));
    // The text passes through toUtf8Text() before it is parsed, so that step has to leave the
    // character in place as well.
    importText(node, toUtf8Text(first), DuplicateOption::NoCheck);
    // An empty second text means that the row needs no second import. Parsing it would stop the
    // program, because an empty file is refused.
    if (!second.isEmpty())
        importText(node, toUtf8Text(second), DuplicateOption::Append);
    QCOMPARE(node.table(RecordType::Users).size(), qsizetype(records));
    QVERIFY(node.table(RecordType::Users).indexOf(name) >= 0);
    QCOMPARE(recordOf(node, name), expected);
}

void TestDsNode::nodePaths_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("file"); // empty: no such node
    QTest::newRow("local") << "/Local/Default"
                           << "/data/Local/Default.dsnode";
    QTest::newRow("this server") << "/LDAPv3/127.0.0.1"
                                 << "/data/LDAPv3/127.0.0.1.dsnode";
    QTest::newRow("another server") << "/LDAPv3/od.school.example"
                                    << "/data/LDAPv3/od.school.example.dsnode";
    // The brackets and colons of the address go into the file name unchanged.
    QTest::newRow("IPv6 server") << "/LDAPv3/[::1]"
                                 << "/data/LDAPv3/[::1].dsnode";
    QTest::newRow("no server") << "/LDAPv3/"
                               << "";
    // A server name becomes part of a path below the data folder, so a name that means the parent
    // folder is refused.
    QTest::newRow("climbing out") << "/LDAPv3/.."
                                  << "";
    // A further slash would place the file in a subfolder; the server has to be a single path
    // component.
    QTest::newRow("deeper path") << "/LDAPv3/a/b"
                                 << "";
    QTest::newRow("other local node") << "/Local/Other"
                                      << "";
    QTest::newRow("other directory") << "/Active Directory/SCHOOL"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDsNode::nodePaths()
{
    QFETCH(QString, node);
    QFETCH(QString, file);
    QString path;
    QString error;
    const bool ok = nodeStoreFile(QStringLiteral("/data"), node, &path, &error);
    // The call must succeed exactly when the row names a file.
    QCOMPARE(ok, !file.isEmpty());
    if (ok)
        QCOMPARE(path, file);
    else
        QVERIFY(error.contains(QStringLiteral("unknown directory node")));
}

void TestDsNode::exportColumnOrder_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QStringList>("columns");
    // RealName is among the columns although the imported file does not name it.
    QTest::newRow("local node: real name before user ID")
        << "/Local/Default" << QStringList{}
        << QStringList{"RecordName", "RealName", "UniqueID", "Comment", "Keywords"};
    QTest::newRow("LDAP node: user ID before real name")
        << "/LDAPv3/127.0.0.1" << QStringList{}
        << QStringList{"RecordName", "UniqueID", "RealName", "Comment", "Keywords"};
    // The order depends on the kind of node, not on the server's name. Leaving out Comment does
    // not move the other columns.
    QTest::newRow("other LDAP node") << "/LDAPv3/od.example" << QStringList{"Comment"}
                                     << QStringList{"RecordName", "UniqueID", "RealName", "Keywords"};
    // Even the record name can be left out, and the order in which the excluded names are given
    // makes no difference.
    QTest::newRow("leading attributes excluded")
        << "/Local/Default" << QStringList{"RealName", "RecordName"} << QStringList{"UniqueID", "Comment", "Keywords"};
}

void TestDsNode::exportColumnOrder()
{
    QFETCH(QString, node);
    QFETCH(QStringList, excluded);
    QFETCH(QStringList, columns);
    NodeStore store(node);
    // The file names the attributes in another order than the export.
    importText(store,
               "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 4 dsAttrTypeStandard:Comment dsAttrTypeStandard:RecordName "
               "dsAttrTypeStandard:Keywords dsAttrTypeStandard:UniqueID\nc:a:k:1\n",
               DuplicateOption::NoCheck);
    // The rows use short names for legibility, while exportColumns() works with full attribute
    // names, so both lists are converted before use.
    QStringList excludedTokens;
    for (const QString& name : excluded)
        excludedTokens.append(standardAttribute(name));
    QStringList expected;
    for (const QString& name : columns)
        expected.append(standardAttribute(name));
    // Lists are compared in order, so a column in the wrong place fails just as a missing one
    // does.
    QCOMPARE(exportColumns(store, RecordType::Users, excludedTokens).attributes, expected);
}

QTEST_GUILESS_MAIN(TestDsNode)
#include "tst_dsnode.moc"
