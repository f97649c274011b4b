// The run of the custom text export: the file it writes for the fixture table in every delimiter and line ending,
// with and without a directory-import header (pinned by golden files), that file read back by the directory
// tools, Stop, and every way a run ends.
#include "export/text/TextExportRun.h"

#include "TextTestSupport.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "ds/DsFormat.h"
#include "ds/DsImport.h"
#include "ds/DsTools.h"
#include "export/text/DirectoryHeader.h"
#include "export/text/FieldLists.h"
#include "import/SourceFile.h"
#include "kit/CoopThread.h"
#include "kit/QuotedFields.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace texttest;
using textexport::FieldDelimiter;
using textexport::LineEnding;
using textexport::RunEnd;

// QTest's data columns carry their values as metatypes, which is why the three enums are declared
// here. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(textexport::RunEnd)
Q_DECLARE_METATYPE(textexport::FieldDelimiter)
Q_DECLARE_METATYPE(textexport::LineEnding)

namespace {

// The fixture's columns: names, a comma value, a password, an empty column, a comment, a URL, a template with a
// colon tag and a per-row tag, and the generated user ID.
const QStringList FixtureColumns{
    "<Kavrelund Short Name>",     "<Full Name>",        "<Imported Password>", "", "<Comment>", "<Imported Server URL>",
    "Room <colon> <replacetag1>", "<Kavrelund User ID>"};

// The same columns in the form MatchedAttributes() is given: the empty column is spelled "<empty>"
// here, while Module1::sor holds it as an empty string. Dropping it instead would shift the
// header's attributes against the fields of the records.
QStringList fixtureRows()
{
    QStringList rows;
    for (const QString& c : FixtureColumns)
        rows.append(c.isEmpty() ? QStringLiteral("<empty>") : c);
    return rows;
}

// name is part of the golden file's name, for example "tab" in fixture-tab-cr-ds.txt, so renaming
// a variant makes the tests look for another file.
struct Variant
{
    const char* name;
    FieldDelimiter delimiter;
};
const Variant Delimiters[] = {{"tab", FieldDelimiter::Tab},
                              {"comma", FieldDelimiter::Comma},
                              {"colon", FieldDelimiter::Colon},
                              {"semicolon", FieldDelimiter::Semicolon}};
// As with the delimiters, name goes into the golden file's name.
struct EndingVariant
{
    const char* name;
    LineEnding ending;
};
const EndingVariant Endings[] = {
    {"cr", LineEnding::CarriageReturns}, {"lf", LineEnding::LineFeeds}, {"crlf", LineEnding::Both}};

// A device that takes the first limit bytes and then refuses every write.
class FailingDevice : public QIODevice
{
public:
    // Opens itself, so RunTextExport() is handed a device that is ready for writing.
    explicit FailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // A write that would cross the limit is refused whole and leaves m_taken as it was: with a
        // limit of 1000 and 990 bytes taken, a block of 20 fails.
        if (m_taken + len > m_limit) {
            // writeFailureIsReported() looks for this text in the alert's explanation.
            setErrorString(QStringLiteral("the disk is full"));
            return -1;
        }
        m_taken += len;
        return len;
    }

private:
    qint64 m_limit;
    qint64 m_taken = 0;
};

} // namespace

// A run takes its input from the Module1 and UsersModule globals (columns, delimiter, line ending,
// header, target, first user ID) and answers through its return value, the file, the progress and
// the alert. Each test therefore sets globals, calls RunTextExport() and compares those four.
class TestTextExportRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixtureFiles_data();
    void fixtureFiles();
    void directoryFilesReadBack_data();
    void directoryFilesReadBack();
    void directoryToolImportsTheFile();
    void valuesThatWouldSplitAFieldReadBack_data();
    void valuesThatWouldSplitAFieldReadBack();
    void ends_data();
    void ends();
    void stopKeepsTheEarlierFile();
    void repeatModeNumbersRecords();
    void progressCountsTenthsOfUsers_data();
    void progressCountsTenthsOfUsers();
    void writeFailureIsReported();
    void existingFileIsReplaced();
    void passwordFileIsOwnersOnly_data();
    void passwordFileIsOwnersOnly();
    void endingNotChosenYetIsCarriageReturn();
    void workerThreadWritesTheFile();

private:
    // Places a name inside the current test's temporary folder; the result changes with each
    // init().
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void useFixture(FieldDelimiter delimiter, LineEnding ending, bool header);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTextExportRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(loadTable(dataPath("fixture-table.tsv")));
    Module1::sor = FixtureColumns;
    Module1::DelimitedTextLineEnding = QStringLiteral("\n");
    Module1::fim = kit::FolderItem(path("out.txt"));
    // Alert, progress and the two stop flags outlive a run. Without the reset a test could read
    // the previous run's alert, or end at once because cncld was still set by a test of Stop.
    Module1::alert = {};
    Module1::progress = {};
    Module1::cncld = false;
    Module1::ThreadCancelled = false;
}

void TestTextExportRun::cleanup()
{
    // stopKeepsTheEarlierFile() sets the slice to 0. Restoring it here and not at the end of that
    // test covers the case where a failed comparison returns early.
    kit::setTimeSliceMs(10);
}

// Sets the three text options together. The header is built from the same ending and delimiter as
// the records, because parseDirectoryFile() gets nothing but the file's bytes and must learn the
// separators from them. An empty header stands for plain delimited text.
void TestTextExportRun::useFixture(FieldDelimiter delimiter, LineEnding ending, bool header)
{
    Module1::TextDelim = textexport::delimiterText(delimiter);
    Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
    Module1::DelimitedTextHeader =
        header ? textexport::BuildHeaderLine(ending, delimiter, textexport::MatchedAttributes(fixtureRows()))
               : QString();
}

// Four delimiters, three endings, and with or without a header make 24 rows. The row's name is
// also the golden file's name, for example fixture-comma-lf.txt and fixture-comma-lf-ds.txt.
void TestTextExportRun::fixtureFiles_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("golden");
    for (const Variant& d : Delimiters) {
        for (const EndingVariant& e : Endings) {
            for (bool header : {false, true}) {
                const QString name = QStringLiteral("fixture-%1-%2%3.txt").arg(d.name, e.name, header ? "-ds" : "");
                QTest::newRow(qPrintable(name)) << d.delimiter << e.ending << header << name;
            }
        }
    }
}

void TestTextExportRun::fixtureFiles()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(LineEnding, ending);
    QFETCH(bool, header);
    QFETCH(QString, golden);
    useFixture(delimiter, ending, header);
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    const QByteArray written = readFile(path("out.txt"));
    // With this variable set, the output replaces the golden file first, so the comparison below
    // then holds by construction. Use it after an intended change of the format, and read the
    // differences in the golden files before keeping them.
    if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN"))
        QVERIFY(writeFile(dataPath(golden), written));
    QCOMPARE(written, readFile(dataPath(golden)));
    // Every line ends with the chosen ending, the last one included.
    QVERIFY(written.endsWith(textexport::lineEndingText(ending).toUtf8()));
}

// Covers the twelve golden files with a header. They are read as stored and not written anew here;
// fixtureFiles() is what ties them to the current output.
void TestTextExportRun::directoryFilesReadBack_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QStringList>("secondRecordNames");
    for (const Variant& d : Delimiters) {
        for (const EndingVariant& e : Endings) {
            // With "," between the fields the short names' own comma is escaped: one value.
            const QStringList names =
                d.delimiter == FieldDelimiter::Comma ? QStringList{"bjones,bj"} : QStringList{"bjones", "bj"};
            const QString name = QStringLiteral("fixture-%1-%2-ds.txt").arg(d.name, e.name);
            QTest::newRow(qPrintable(name)) << name << names;
        }
    }
}

void TestTextExportRun::directoryFilesReadBack()
{
    QFETCH(QString, golden);
    QFETCH(QStringList, secondRecordNames);
    ds::ParsedFile file;
    ds::FileError error;
    QVERIFY2(ds::parseDirectoryFile(readFile(dataPath(golden)), &file, &error), qPrintable(error.text()));
    QCOMPARE(file.records.size(), 3);
    // Looks values up by record index and attribute name, so the checks below do not depend on the
    // position of a column in the file.
    const auto values = [&](qsizetype record, const char* attribute) {
        return file.values(record, ds::standardAttribute(QString::fromLatin1(attribute)));
    };
    QCOMPARE(values(0, "RecordName"), QStringList{"asmith"});
    QCOMPARE(values(1, "RecordName"), secondRecordNames);
    // Values holding the delimiters, a backslash, a line feed or tag text keep their place and their text.
    QCOMPARE(values(0, "RealName"), QStringList{"Smith, Ann"});
    QCOMPARE(values(0, "Password"), QStringList{"pa:ss"});
    QCOMPARE(values(1, "Password"), QStringList{"b\\w"});
    QCOMPARE(values(2, "Password"), QStringList{"c;y"});
    // The import's escaped colon is the colon it stands for.
    QCOMPARE(values(0, "Comment"), QStringList{"Room: 3: lab"});
    QCOMPARE(values(1, "Comment"), QStringList{"likes <tab> and <Kavrelund Password>"});
    QCOMPARE(values(2, "Comment"), QStringList{"two\nlines"});
    QCOMPARE(values(0, "HomeDirectory"), QStringList{"afp://server/Users"});
    QCOMPARE(values(1, "HomeDirectory"), QStringList{"smb://srv/home"});
    // The third user has no URL. An empty field reads back as no value at all, not as one empty
    // string.
    QCOMPARE(values(2, "HomeDirectory"), QStringList());
    // The first and last records pin the numbering: three users starting at 1025 end at 1027.
    QCOMPARE(values(0, "UniqueID"), QStringList{"1025"});
    QCOMPARE(values(2, "UniqueID"), QStringList{"1027"});
}

void TestTextExportRun::directoryToolImportsTheFile()
{
    // The tab-delimited file with carriage returns goes into a node through dsimport and comes back through
    // dsexport with the values it was written with.
    ds::ToolContext context;
    // The node's data and the logs live in the temporary folder, so the import touches no other
    // directory and starts without records from an earlier run.
    context.dataDir = path("directory");
    context.logDir = path("logs");
    // Answers the password request at once; the test cannot wait for input.
    context.readPassword = [] { return QStringLiteral("admin"); };
    // The tools' messages go to the test log, where they explain an exit code other than success.
    context.printError = [](const QString& message) { qWarning("%s", qPrintable(message)); };
    context.printOutput = [](const QString&) {};
    const QString file = dataPath("fixture-tab-cr-ds.txt");
    QCOMPARE(ds::runDsImport({file, "/Local/Default", "O", "--username", "admin"}, context), int(ds::ExitSuccess));
    const QString exported = path("node.txt");
    QCOMPARE(ds::runDsExport({exported, "/Local/Default", "dsRecTypeStandard:Users"}, context), int(ds::ExitSuccess));

    ds::ParsedFile node;
    ds::FileError error;
    QVERIFY2(ds::parseDirectoryFile(readFile(exported), &node, &error), qPrintable(error.text()));
    QCOMPARE(node.records.size(), 3);
    QStringList realNames;
    QStringList comments;
    for (qsizetype r = 0; r < node.records.size(); ++r) {
        realNames += node.values(r, ds::standardAttribute(u"RealName"));
        comments += node.values(r, ds::standardAttribute(u"Comment"));
    }
    // The names are sorted because the order in which the node returns its records is not part of
    // what is tested. For the same reason the comments are checked with contains().
    realNames.sort();
    QCOMPARE(realNames, (QStringList{"Bob Jones", "Cy Young", "Smith, Ann"}));
    QVERIFY(comments.contains("two\nlines"));
    QVERIFY(comments.contains("likes <tab> and <Kavrelund Password>"));
}

// Without a header, a value holding the delimiter, a double quote or a line break is written quoted as spreadsheets
// write it, and the program's own reader of delimited text gives every field back as it was, in every delimiter and
// line ending; a template's literal text around the value stays inside the quoted field.
void TestTextExportRun::valuesThatWouldSplitAFieldReadBack_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    for (const Variant& d : Delimiters)
        for (const EndingVariant& e : Endings)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(d.name, e.name))) << d.delimiter << e.ending;
}

void TestTextExportRun::valuesThatWouldSplitAFieldReadBack()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(LineEnding, ending);
    const QString d = textexport::delimiterText(delimiter);
    freshTable(3);
    using namespace UsersModule;
    // Each list holds short name, last name, comment and first name, in the order of the columns
    // set below. The delimiter under test is built into several values, so with ";" the first last
    // name is "Smith; Jr.". Between them the records cover a delimiter, a double quote, a line
    // break, a lone quote and an empty value.
    const QList<QStringList> values{{"ann", "Smith" + d + " Jr.", "say \"hi\"", "a" + d + "b"},
                                    {"bob", "Lee", "two\\\nlines", "\""},
                                    {"c" + d + "y", "O\"Neil", "plain", ""}};
    for (int row = 1; row <= 3; ++row) {
        ASIPShort[row] = values[row - 1][0];
        lastname[row] = values[row - 1][1];
        ASIPComment[row] = values[row - 1][2];
        firstname[row] = values[row - 1][3];
    }
    // The "x" in front of <First Name> is literal text of a template. For the second record the
    // field is x followed by a double quote, which is written as "x""": the quotes enclose the
    // whole field, and the inner one is doubled.
    Module1::sor = QStringList{"<Kavrelund Short Name>", "<Last Name>", "<Comment>", "x<First Name>"};
    Module1::fim = kit::FolderItem(path("quoted.txt"));
    Module1::TextDelim = d;
    Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
    // Quoting belongs to files without a header, so one left from an earlier run must not remain.
    Module1::DelimitedTextHeader.clear();
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    const QByteArray written = readFile(path("quoted.txt"));
    QVERIFY(written.contains(QString("\"Smith" + d + " Jr.\"").toUtf8()));
    QVERIFY(written.contains("\"say \"\"hi\"\"\""));

    const importer::DelimitedSource source = importer::readDelimitedSource(path("quoted.txt"), kit::Encoding::UTF8, d);
    // The reader has to settle on the delimiter the file was written with, whatever hints it
    // gathered from the text.
    QCOMPARE(importer::delimiterFor(source.hints, d), d);
    // Three records give four entries; the records are read from index 1, which matches the row
    // numbers of the users table.
    QCOMPARE(source.rows.size(), 4);
    for (int row = 1; row <= 3; ++row) {
        QStringList expected = values[row - 1];
        // The template's literal "x" belongs to the field, so even the empty first name of the
        // third record reads back as "x".
        expected[3] = "x" + expected[3];
        // The line break the table keeps in its stored form is written, and read back, as a line break.
        expected[2].replace("\\\n", "\n");
        QCOMPARE(kit::splitQuoted(source.rows.at(row), d.at(0)), expected);
    }
}

// One row for each way a run can end through the target, the columns, the user IDs or Stop. Write
// failures need a device of their own and are tested in writeFailureIsReported().
void TestTextExportRun::ends_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<double>("firstUserId");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<RunEnd>("end");
    QTest::addColumn<int>("lines"); // -1: no file
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("explanation");

    const QStringList names{"<Full Name>"};
    QTest::newRow("save dialog cancelled") << "" << names << 1025.0 << false << RunEnd::NoTarget << -1 << ""
                                           << "";
    QTest::newRow("no columns") << "out.txt" << QStringList() << 1025.0 << false << RunEnd::NoColumns << -1
                                << "There is nothing to export."
                                << "The custom text export has no columns. Choose them in Setup.";
    // The leading slash makes ends() take this path as it is instead of placing it in the
    // temporary folder, where creating the file would succeed.
    QTest::newRow("folder refuses the file")
        << "/nonexistent-folder/out.txt" << names << 1025.0 << false << RunEnd::CreateFailed << -1
        << "Unable to create the file."
        << "Perhaps the permissions don't allow this file to be written in /nonexistent-folder (The file "
           "“/nonexistent-folder/out.txt” could not be created: No such file or directory.)";
    // The last ID is the first plus the number of users minus one: 0 + 3 - 1 = 2.
    QTest::newRow("user ID 0") << "out.txt" << QStringList{"<Kavrelund User ID>"} << 0.0 << false
                               << RunEnd::IdsOutOfRange << -1 << "User ID is out of range."
                               << "The user IDs of these accounts would run from 0 to 2, but user IDs must lie "
                                  "between 100 and 2147483647. Choose another first user ID in Setup.";
    // The start is within the range but the third user's ID is not: 2147483646 + 2 = 2147483648.
    // The tag is in lower case and inside a template, so the check has to find it in both forms.
    QTest::newRow("user IDs past the directory's range")
        << "out.txt" << QStringList{"x<kavrelund user id>"} << 2147483646.0 << false << RunEnd::IdsOutOfRange << -1
        << "User ID is out of range."
        << "The user IDs of these accounts would run from 2147483646 to 2147483648, but user IDs must lie "
           "between 100 and 2147483647. Choose another first user ID in Setup.";
    // The range matters only if some column shows the user ID; without one, a first ID of 0 does
    // no harm and all three lines are written.
    QTest::newRow("first user ID 0 without a user ID column")
        << "out.txt" << names << 0.0 << false << RunEnd::Finished << 3 << ""
        << "";
    // The explanation names the file by the placeholder <out.txt>, which ends() replaces. The real
    // path is not known here, because init() makes a new folder for each row after this function
    // has run.
    QTest::newRow("stop already pressed") << "out.txt" << names << 1025.0 << true << RunEnd::Cancelled << -1
                                          << "The export was stopped."
                                          << "Nothing was written. No file was made at “<out.txt>”.";
    QTest::newRow("finished") << "out.txt" << names << 1025.0 << false << RunEnd::Finished << 3 << ""
                              << "";
}

void TestTextExportRun::ends()
{
    QFETCH(QString, target);
    QFETCH(QStringList, columns);
    QFETCH(double, firstUserId);
    QFETCH(bool, stop);
    QFETCH(RunEnd, end);
    QFETCH(int, lines);
    QFETCH(QString, alert);
    QFETCH(QString, explanation);

    // An empty target becomes an invalid folder item, the state a cancelled save dialog leaves
    // behind.
    Module1::fim =
        target.isEmpty() ? kit::FolderItem() : kit::FolderItem(target.startsWith('/') ? target : path(target));
    Module1::sor = columns;
    Module1::UIDStart = firstUserId;
    Module1::cncld = stop;

    QCOMPARE(textexport::RunTextExport(), end);
    QVERIFY(Module1::progress.clse);
    // The sheet closes after every one of these ends, but a report is requested only after a
    // finished run.
    QCOMPARE(Module1::progress.doAReport, end == RunEnd::Finished);
    // Only Stop sets ThreadCancelled; a run that ends with an error leaves it false.
    QCOMPARE(Module1::ThreadCancelled, stop);
    QCOMPARE(Module1::alert.message, alert);
    QCOMPARE(Module1::alert.explanation, QString(explanation).replace("<out.txt>", path("out.txt")));
    if (!alert.isEmpty()) {
        // Icon 1 goes with a stopped export, icon 0 with the errors.
        QCOMPARE(Module1::alert.icon, stop ? 1 : 0);
        QVERIFY(!Module1::alert.beep);
    }
    if (lines < 0)
        QVERIFY(!QFile::exists(path("out.txt")));
    else
        QCOMPARE(linesOf(readFile(path("out.txt")), "\n").size(), lines);
}

// Stop over an earlier complete export of 100 users: the earlier file stays byte for byte and the alert says that
// nothing was written.
void TestTextExportRun::stopKeepsTheEarlierFile()
{
    freshTable(100);
    for (int row = 1; row <= 100; ++row)
        UsersModule::ASIPShort[row] = QStringLiteral("u%1").arg(row);
    Module1::sor = QStringList{"<Kavrelund Short Name>"};
    Module1::DelimitedTextHeader = QStringLiteral("Short");
    Module1::DelimitedTextLineEnding = QStringLiteral("\n");
    Module1::fim = kit::FolderItem(path("out.txt"));
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    const QByteArray earlier = readFile(path("out.txt"));
    // 100 users and the header line.
    QCOMPARE(linesOf(earlier, "\n").size(), 101);
    // Other names than in the first run, so that even a single record of the stopped run reaching
    // the file would show in the comparison.
    for (int row = 1; row <= 100; ++row)
        UsersModule::ASIPShort[row] = QStringLiteral("new%1").arg(row);
    // The first run leaves progress.val at 10, that is 100 / 10. Without this reset the stopper
    // would find its condition met at once and press Stop before the second run had begun.
    Module1::progress = {};
    Module1::alert = {};
    // Every yield switches, so a second worker sees the bar reach its fourth tenth (user 40) and presses Stop
    // while user 40's record is being written; user 41 is never begun.
    kit::setTimeSliceMs(0);
    kit::Thread stopper([] {
        // The loop must yield: the threads are cooperative, and without a switch the export could
        // not advance the bar it is waiting for.
        while (Module1::progress.val < 4)
            kit::YieldToNextThread();
        Module1::cncld = true;
    });
    stopper.Start();
    QCOMPARE(textexport::RunTextExport(), RunEnd::Cancelled);
    QCOMPARE(readFile(path("out.txt")), earlier);
    // Hidden files are listed too, so a temporary file left beside the target would be noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
    QVERIFY(Module1::ThreadCancelled);
    QVERIFY(!Module1::progress.doAReport);
    QCOMPARE(Module1::alert.message, QStringLiteral("The export was stopped."));
    QCOMPARE(Module1::alert.explanation, "Nothing was written. “" + path("out.txt") + "” is as it was before.");
}

// The user ID rises by one for each record and goes on across users: a takes 1025 to 1027 and b
// starts at 1028. The bare column and the template show the same number within a record, so using
// the tag twice does not count twice.
void TestTextExportRun::repeatModeNumbersRecords()
{
    freshTable(2);
    UsersModule::ASIPShort[1] = QStringLiteral("a<r>");
    UsersModule::ASIPShort[2] = QStringLiteral("b<r>");
    Module1::urpt = 3;
    Module1::fd = 0;
    Module1::sor = QStringList{"<Kavrelund Short Name>", "<Kavrelund User ID>", "id <Kavrelund User ID>"};
    Module1::DelimitedTextLineEnding = QStringLiteral("\n");
    Module1::fim = kit::FolderItem(path("out.txt"));
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    QCOMPARE(linesOf(readFile(path("out.txt")), "\n"),
             (QList<QByteArray>{"a1,1025,id 1025", "a2,1026,id 1026", "a3,1027,id 1027", "b1,1028,id 1028",
                                "b2,1029,id 1029", "b3,1030,id 1030"}));
    // With repeats the message gives users and repeats as a product, where a run without them
    // names a single number.
    QCOMPARE(Module1::progress.message, "Exporting 2 X 3 users as delimited text");
}

// The bar counts whole tenths by integer division: 9 users give a maximum of 0 and 25 give 2, the
// last five adding no step.
void TestTextExportRun::progressCountsTenthsOfUsers_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("max");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("nine") << 9 << 0;
    QTest::newRow("twenty-five") << 25 << 2;
}

void TestTextExportRun::progressCountsTenthsOfUsers()
{
    QFETCH(int, users);
    QFETCH(int, max);
    freshTable(users);
    Module1::sor = QStringList{"<Full Name>"};
    Module1::fim = kit::FolderItem(path("out.txt"));
    Module1::pbvalue = -1;
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    QCOMPARE(Module1::progress.max, max);
    // The same division as for max, so a finished run leaves the bar exactly at its end.
    QCOMPARE(Module1::progress.val, users / 10);
    QCOMPARE(Module1::progress.message, QStringLiteral("Exporting %1 users as delimited text").arg(users));
}

void TestTextExportRun::writeFailureIsReported()
{
    // At 30 characters or more a line, 3000 users make over 90000 bytes, far past the device's
    // limit of 1000, so the failure occurs even if the output is gathered into larger blocks
    // before it is written.
    freshTable(3000);
    for (int row = 1; row <= 3000; ++row)
        UsersModule::fullname[row] = QStringLiteral("Pupil number %1 of the district").arg(row);
    Module1::sor = QStringList{"<Full Name>"};
    // The bytes go to the device, but the alert still names the folder of this target.
    Module1::fim = kit::FolderItem(path("out.txt"));
    FailingDevice device(1000);
    QCOMPARE(textexport::RunTextExport(&device), RunEnd::WriteFailed);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    QVERIFY2(Module1::alert.explanation.startsWith("The file could not be written completely in " + m_dir->path()),
             qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.contains("the disk is full"));
}

// The earlier file is longer than the new one. If the new text were merely written over its
// beginning, the old lines would remain behind it and the comparison would fail.
void TestTextExportRun::existingFileIsReplaced()
{
    QVERIFY(writeFile(path("out.txt"), "an older export\nwith more lines\nthan this one\nwill have\n"));
    Module1::sor = QStringList{"<Full Name>"};
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    QCOMPARE(readFile(path("out.txt")), "\"Smith, Ann\"\nBob Jones\nCy Young\n");
}

// A file with a password column is written for its owner alone, whatever an earlier file of that name allowed;
// any other file keeps an earlier file's mode, or gets the umask's.
void TestTextExportRun::passwordFileIsOwnersOnly_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("earlierMode"); // -1: no earlier file
    QTest::addColumn<int>("mode");
    const QStringList imported{"<Kavrelund Short Name>", "<Imported Password>"};
    // The tag is in mixed case and surrounded by literal text; it still has to count as a password
    // column.
    const QStringList formulated{"<Full Name>", "pw: <kavrelund PASSWORD>!"};
    // These tags contain the word "Password" but do not output one, so looking for the word alone
    // would restrict too many files.
    const QStringList none{"<Full Name>", "<Password Type>", "<Password Policy Options>"};
    QTest::newRow("imported password, new file") << imported << -1 << 0600;
    QTest::newRow("imported password over a readable file") << imported << 0644 << 0600;
    QTest::newRow("formulated password inside a template") << formulated << 0664 << 0600;
    // 0644 is what remains of 0666 under the umask 022 set in the test.
    QTest::newRow("no password, new file") << none << -1 << 0644;
    QTest::newRow("no password, earlier mode kept") << none << 0640 << 0640;
    // The column is a first name whose value reads "<Imported Password>". The decision is taken
    // from the columns and not from the users' values, so the file keeps the ordinary mode.
    QTest::newRow("password tag text in a value is no column") << QStringList{"<First Name>"} << -1 << 0644;
}

void TestTextExportRun::passwordFileIsOwnersOnly()
{
    QFETCH(QStringList, columns);
    QFETCH(int, earlierMode);
    QFETCH(int, mode);
    // Fixes the umask so that the expected modes do not depend on the environment in which the
    // tests are started.
    const mode_t oldMask = ::umask(022);
    if (earlierMode >= 0) {
        QVERIFY(writeFile(path("out.txt"), "earlier\n"));
        // The mode is set explicitly because a file created under this umask could not have the
        // group write bit of 0664.
        QCOMPARE(::chmod(QFile::encodeName(path("out.txt")).constData(), mode_t(earlierMode)), 0);
    }
    UsersModule::firstname[1] = QStringLiteral("<Imported Password>");
    Module1::sor = columns;
    // The result is kept in a variable so that the umask is restored before a failing comparison
    // can leave the function.
    const RunEnd end = textexport::RunTextExport();
    ::umask(oldMask);
    QCOMPARE(end, RunEnd::Finished);
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(path("out.txt")).constData(), &st), 0);
    // The mask removes the file type, which st_mode holds together with the permission bits.
    QCOMPARE(int(st.st_mode & 07777), mode);
}

// An empty line ending means that none was chosen yet. The run then uses a carriage return, after
// the last line too, and does not join the records into one line.
void TestTextExportRun::endingNotChosenYetIsCarriageReturn()
{
    Module1::sor = QStringList{"<Full Name>"};
    Module1::DelimitedTextLineEnding.clear();
    QCOMPARE(textexport::RunTextExport(), RunEnd::Finished);
    QCOMPARE(readFile(path("out.txt")), "\"Smith, Ann\"\rBob Jones\rCy Young\r");
}

void TestTextExportRun::workerThreadWritesTheFile()
{
    Module1::sor = QStringList{"<Kavrelund Short Name>", "<Full Name>"};
    // With ";" between the fields a comma is ordinary text, so "Smith, Ann" and "bjones,bj" are
    // written without quotes, unlike in a comma-delimited file.
    Module1::TextDelim = QStringLiteral(";");
    ThreadText* worker = textexport::StartTextExportThread();
    QCOMPARE(textexport::lastTextExportThread(), worker);
    // The result and the file are complete only when the worker has ended, so the wait has to come
    // before the checks.
    waitForWorker(worker);
    QVERIFY(!worker->running());
    QCOMPARE(worker->result(), RunEnd::Finished);
    QCOMPARE(readFile(path("out.txt")), "asmith;Smith, Ann\nbjones,bj;Bob Jones\ncyoung;Cy Young\n");
}

// Runs the tests under a QCoreApplication, without a display; the moc file included below supplies
// the meta-object code for the class declared in this source file.
QTEST_GUILESS_MAIN(TestTextExportRun)
#include "tst_textexportrun.moc"
