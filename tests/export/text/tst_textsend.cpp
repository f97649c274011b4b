// "Send to Server…" of the custom text export into a node of the program's own directory tools, read back with
// dsexport: the records arrive with every value as the table held it, in each delimiter and line ending, and as the
// users export sends the same values (a line break stored in the table arrives as a plain line break); a wrong
// password and the files the tool refuses are reported as failures and leave the node as it was; a send that ends
// before the tool (Stop, Cancel, a writer that fails, no temporary file) shows no server dialog or sends nothing;
// and no temporary file is left at any ending.
#include "export/text/TextSend.h"

#include "../direct/DirectTestSupport.h"
#include "TextTestSupport.h"
#include "export/direct/SendRoads.h"
#include "export/direct/ServerDirect.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"
#include "export/text/DirectoryHeader.h"
#include "export/text/FieldLists.h"
#include "export/text/TextExportRun.h"
#include "kit/Places.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace texttest;
using exportdirect::SendEnd;
using textexport::FieldDelimiter;
using textexport::LineEnding;

// The data functions store this enum in a test table, and addColumn and QFETCH find it there by
// its registered metatype.
Q_DECLARE_METATYPE(textexport::FieldDelimiter)
Q_DECLARE_METATYPE(textexport::LineEnding)

namespace {

// One string serves three uses: the server the dialog answer names, the node dsexport reads, and
// the path of the store file. Its leading slash is the separator there, so nodeStore() reads
// "data/LDAPv3/127.0.0.1.dsnode" in the test's folder.
const QString Node = QStringLiteral("/LDAPv3/127.0.0.1");
// The order counts: the header is built from this list and the records are written by the same
// list, so column and attribute stay in step. recordsReachTheNode reads these columns back as
// RealName, Password, UniqueID, Comment and HomeDirectory, with the short name as the record's
// key.
const QStringList Columns{"<Kavrelund Short Name>", "<Full Name>", "<Imported Password>",
                          "<Kavrelund User ID>",    "<Comment>",   "<Imported Server URL>"};

} // namespace

// Runs real sends against a node kept in a folder that lasts for one test row. init() prepares the
// table and the surroundings, a test calls setUp() for the export's settings and then
// Module1::ExportTextDirect(link()), and the result is checked through exported() or nodeStore().
// The members are the channel between a test and the callbacks the send makes: a test sets them
// before sending and reads the counts and logs afterwards.
class TestTextSend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsReachTheNode_data();
    void recordsReachTheNode();
    void valuesArriveAsTheUsersExportSendsThem_data();
    void valuesArriveAsTheUsersExportSendsThem();
    void markersAndListsArriveAsTheUsersExportSendsThem_data();
    void markersAndListsArriveAsTheUsersExportSendsThem();
    void failuresLeaveTheNode_data();
    void failuresLeaveTheNode();
    void endsBeforeTheTool_data();
    void endsBeforeTheTool();
    void noTemporaryFileNoPassword();
    void theFileSentIsTheExport();

private:
    exportdirect::WindowLink link();
    directtest::Records exported(QString* error);
    // The node's store as raw bytes, so that "unchanged" can be checked byte for byte. The tests
    // take an empty result to mean that nothing reached the node.
    QByteArray nodeStore() const { return readFile(m_dir->filePath("data") + Node + ".dsnode"); }
    // The table of three pupils whose values hold the characters a directory file gives meaning to.
    static void threePupils();
    static void setUp(FieldDelimiter delimiter, LineEnding ending, bool directoryHeader);

    // Replaced in init(), so nothing that one row stored is seen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // What the server dialog is answered with. The callback reads it when the dialog is shown, so
    // a change made between two sends counts for the second.
    exportdirect::serverdialog::Fields m_answer;
    bool m_cancel = false;
    int m_dialogs = 0;
    QStringList m_logsShown;
    // Run when the progress sheet is shown, which is how a test acts in the middle of a send.
    std::function<void()> m_onSheet;
};

// Runs before each data row, not just once per test function, so a row may change the table, the
// settings and the members freely.
void TestTextSend::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Set in the environment because the directory tools run as processes of their own and inherit
    // it. This keeps their home and their node data inside the test's folder.
    qputenv("HOME", m_dir->filePath("home").toUtf8());
    qputenv("KAVRELUND_DIRECTORY_DATA", m_dir->filePath("data").toUtf8());
    kit::places::setOverride(kit::places::Place::ToolFolder, QStringLiteral(KAV_BIN_DIR));
    // Only the path is set here; neither "support" nor the folder in it is made.
    // noTemporaryFileNoPassword relies on that when it puts a plain file at "support".
    kit::places::setOverride(kit::places::Place::TemporaryFolder, m_dir->filePath("support/Kavrelund"));
    kit::places::setOverride(kit::places::Place::ImportExportLogFolder,
                             m_dir->filePath("home/Library/Logs/ImportExport"));
    threePupils();
    ServerDirect::init();
    // The stand-in directory's administrator, as it makes itself on first use.
    m_answer = {Node, "admin", "admin", 0};
    // Qt Test uses one object for all rows, so what an earlier row left in the members has to be
    // reset by hand.
    m_cancel = false;
    m_dialogs = 0;
    m_logsShown.clear();
    m_onSheet = {};
    // Takes the place of the progress sheet. The cancel flag is cleared before m_onSheet runs; the
    // other way round, the Stop that endsBeforeTheTool sets there would be wiped out at once.
    exportcommon::setProgressSheetShower([this] {
        Module1::cncld = false;
        if (m_onSheet)
            m_onSheet();
    });
    // The names are in the table already; the checks find nothing to stop for.
    exportcommon::preparationSteps() = {[] { return true; }, [] { return true; }, [] { return false; },
                                        [] { return false; }, [] { return false; }};
    // An alert left by an earlier row would otherwise still be pending and fail the check in
    // recordsReachTheNode.
    Module1::alert = {};
}

void TestTextSend::cleanup()
{
    // Whatever the ending, no temporary file is left.
    const QString folder = kit::places::temporaryFolder();
    // Some endings come before the temporary folder is made, and in one test a file blocks it. A
    // missing folder holds nothing to check.
    if (QFileInfo(folder).isDir())
        QCOMPARE(directtest::entries(folder), QStringList());
    // Has to follow the check above: once the overrides are gone, temporaryFolder() no longer
    // names the test's folder.
    kit::places::clearOverrides();
    exportcommon::setProgressSheetShower({});
    exportcommon::resetPreparationSteps();
}

void TestTextSend::threePupils()
{
    freshTable(3);
    // Each delimiter under test occurs inside a value: a comma in "Smith, Ann", a colon in
    // "pa:ss", a semicolon in "b\w;x" and a tab in cyoung's password. There is also a backslash,
    // quotes, a literal "<tab>" that must not turn into a tab, a line break, and one empty URL.
    const char* rows[][5] = {{"asmith", "Smith, Ann", "pa:ss", "Room 3: lab", "afp://server/Users"},
                             {"bjones", "Bob Jones", "b\\w;x", "likes <tab>, \"quotes\"", ""},
                             {"cyoung", "Cy Young", "c\ty", "two\nlines", "smb://srv/home"}};
    // Table rows count from 1 and the array from 0, hence rows[r - 1].
    for (int r = 1; r <= 3; ++r) {
        UsersModule::ASIPShort[r] = QString::fromUtf8(rows[r - 1][0]);
        UsersModule::fullname[r] = QString::fromUtf8(rows[r - 1][1]);
        UsersModule::ipassword[r] = QString::fromUtf8(rows[r - 1][2]);
        UsersModule::ASIPComment[r] = QString::fromUtf8(rows[r - 1][3]);
        UsersModule::iServerURL[r] = QString::fromUtf8(rows[r - 1][4]);
    }
}

// Puts the export's settings where the export reads them, in Module1's globals. It sets the
// columns and the header for Columns, so a test with columns of its own must call this first and
// then replace both.
void TestTextSend::setUp(FieldDelimiter delimiter, LineEnding ending, bool directoryHeader)
{
    Module1::sor = Columns;
    Module1::TextDelim = textexport::delimiterText(delimiter);
    Module1::DelimitedTextLineEnding = textexport::lineEndingText(ending);
    // The first row's user ID. The rows count up from it, so row r gets 5000 + r, which
    // recordsReachTheNode expects.
    Module1::UIDStart = 5001;
    // The header is built with the same delimiter and ending as the records, since it is what
    // tells the reader how to split them.
    Module1::DelimitedTextHeader =
        directoryHeader ? textexport::BuildHeaderLine(ending, delimiter, textexport::MatchedAttributes(Columns))
                        : QString();
}

// The callbacks that stand in for the window. They capture this object and read m_cancel and
// m_answer when called, not when the link is made.
exportdirect::WindowLink TestTextSend::link()
{
    exportdirect::WindowLink l;
    l.showServerDialog = [this] {
        // Counted before the answer, so a cancelled dialog counts as shown too.
        ++m_dialogs;
        if (m_cancel)
            exportdirect::serverdialog::CancelButton_Action();
        else
            exportdirect::serverdialog::OKButton_Action(m_answer);
    };
    l.showImportLog = [this](const QString& text) { m_logsShown << text; };
    return l;
}

// Reads the node back with the dsexport program, not through the code that sent the records. The
// result maps a record name to its attributes, and each attribute, named without its prefix, to a
// list of values. A problem is reported through error, which callers check before they trust the
// records.
directtest::Records TestTextSend::exported(QString* error)
{
    return directtest::exportedRecords(QStringLiteral(KAV_BIN_DIR "/dsexport"), m_dir->filePath("export.txt"), Node,
                                       QStringLiteral("dsRecTypeStandard:Users"), error);
}

void TestTextSend::recordsReachTheNode_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    const struct
    {
        const char* name;
        FieldDelimiter d;
    } delimiters[] = {{"tab", FieldDelimiter::Tab},
                      {"comma", FieldDelimiter::Comma},
                      {"colon", FieldDelimiter::Colon},
                      {"semicolon", FieldDelimiter::Semicolon}};
    const struct
    {
        const char* name;
        LineEnding e;
    } endings[] = {{"CR", LineEnding::CarriageReturns}, {"LF", LineEnding::LineFeeds}, {"CR LF", LineEnding::Both}};
    // Four delimiters by three line endings give 12 rows, named for example "tab, CR LF".
    for (const auto& d : delimiters) {
        for (const auto& e : endings)
            QTest::addRow("%s, %s", d.name, e.name) << d.d << e.e;
    }
}

void TestTextSend::recordsReachTheNode()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(LineEnding, ending);
    setUp(delimiter, ending, true);
    const exportdirect::SendResult result = Module1::ExportTextDirect(link());
    // Checked before the result, so that a failed send prints the alert's explanation and not just
    // two unequal enum values.
    QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
    QCOMPARE(result.end, SendEnd::Sent);
    QCOMPARE(result.runs.size(), 1);
    QCOMPARE(m_dialogs, 1);
    // Comparing whole lists also proves that the log was shown exactly once.
    QCOMPARE(m_logsShown, QStringList{result.importLog.text});

    QString error;
    const directtest::Records users = exported(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(users.keys(), QStringList({"asmith", "bjones", "cyoung"}));
    for (int r = 1; r <= 3; ++r) {
        const QMap<QString, QStringList> record = users.value(UsersModule::ASIPShort[r]);
        QCOMPARE(record.value("RealName"), QStringList{UsersModule::fullname[r]});
        QCOMPARE(record.value("Password"), QStringList{UsersModule::ipassword[r]});
        // 5001, 5002 and 5003 for the three rows.
        QCOMPARE(record.value("UniqueID"), QStringList{QString::number(5000 + r)});
        QCOMPARE(record.value("Comment"), QStringList{UsersModule::ASIPComment[r]});
        const QString url = UsersModule::iServerURL[r];
        // An empty cell must arrive as no attribute at all, not as an attribute with one empty
        // value. This is the case of bjones.
        QCOMPARE(record.value("HomeDirectory"), url.isEmpty() ? QStringList() : QStringList{url});
    }
}

void TestTextSend::valuesArriveAsTheUsersExportSendsThem_data()
{
    QTest::addColumn<QString>("value");    // as the table holds it
    QTest::addColumn<QString>("arrives"); // as the directory gets it from the users export
    // The table holds a backslash before the line break. The backslash goes on the way and the
    // line break stays.
    QTest::newRow("an imported line break") << "Cy Nu\\\n0x0A:Users"
                                            << "Cy Nu\n0x0A:Users";
    QTest::newRow("a line break typed in the table") << "Cy\nNu"
                                                     << "Cy\nNu";
    // Backslashes that stand before something other than a line break are part of the value:
    // "a\b\,c" must arrive with both of them.
    QTest::newRow("separators and escapes") << "Nu, Cy: a\\b\\,c\tend"
                                            << "Nu, Cy: a\\b\\,c\tend";
}

void TestTextSend::valuesArriveAsTheUsersExportSendsThem()
{
    QFETCH(QString, value);
    QFETCH(QString, arrives);
    freshTable(1);
    UsersModule::username[1] = value;
    UsersModule::lastname[1] = value;
    UsersModule::ipassword[1] = QStringLiteral("pw");
    UsersModule::passwordtype[1] = QStringLiteral("ClearText");
    Module1::UIDStart = 5001;

    // The users export, then the custom text export of the same row under the header "Match" builds.
    UsersModule::ASIPShort[1] = QStringLiteral("byusers");
    // The two sends use different short names, so the second adds a record beside the first and
    // one dsexport run can compare them.
    QCOMPARE(Module1::ExportDORURDirect(link()).end, SendEnd::Sent);
    const QStringList columns{"<Kavrelund Short Name>", "<Kavrelund Username>", "<Last Name>",
                              "<Imported Password>"};
    // Called for the delimiter, ending and first ID. Its columns and header are replaced just
    // below.
    setUp(FieldDelimiter::Comma, LineEnding::LineFeeds, true);
    Module1::sor = columns;
    Module1::DelimitedTextHeader = textexport::BuildHeaderLine(LineEnding::LineFeeds, FieldDelimiter::Comma,
                                                               textexport::MatchedAttributes(columns));
    UsersModule::ASIPShort[1] = QStringLiteral("bytext");
    QCOMPARE(Module1::ExportTextDirect(link()).end, SendEnd::Sent);

    QString error;
    const directtest::Records users = exported(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QMap<QString, QStringList> byUsers = users.value("byusers");
    const QMap<QString, QStringList> byText = users.value("bytext");
    // The users export is held to a fixed value first. Comparing only the two exports would let
    // them pass while wrong in the same way.
    QCOMPARE(byUsers.value("RealName"), QStringList{arrives});
    QCOMPARE(byUsers.value("LastName"), QStringList{arrives});
    QCOMPARE(byText.value("RealName"), byUsers.value("RealName"));
    QCOMPARE(byText.value("LastName"), byUsers.value("LastName"));
}

void TestTextSend::markersAndListsArriveAsTheUsersExportSendsThem_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::newRow("tab") << FieldDelimiter::Tab;
    QTest::newRow("comma") << FieldDelimiter::Comma;
    QTest::newRow("colon") << FieldDelimiter::Colon;
    QTest::newRow("semicolon") << FieldDelimiter::Semicolon;
}

// A comment the import kept as "Room<colon> 3" with a URL, and keywords holding one value with a comma, reach the
// directory from the custom text export under a header as from the users export, whatever the delimiter.
void TestTextSend::markersAndListsArriveAsTheUsersExportSendsThem()
{
    QFETCH(FieldDelimiter, delimiter);
    freshTable(1);
    UsersModule::username[1] = QStringLiteral("Ann Berg");
    UsersModule::ipassword[1] = QStringLiteral("pw");
    UsersModule::passwordtype[1] = QStringLiteral("ClearText");
    UsersModule::ASIPComment[1] = QStringLiteral("Room<colon> 3, see afp<colon>//srv/x");
    // In the table this is a\,b: the backslash makes the comma part of one keyword. It must arrive
    // as the single value "a,b", not as "a" and "b".
    UsersModule::iKeyword[1] = QStringLiteral("a\\,b");
    Module1::UIDStart = 5001;

    UsersModule::ASIPShort[1] = QStringLiteral("byusers");
    QCOMPARE(Module1::ExportDORURDirect(link()).end, SendEnd::Sent);
    const QStringList columns{"<Kavrelund Short Name>", "<Comment>", "<Keywords separated by ,>",
                              "<Imported Password>"};
    setUp(delimiter, LineEnding::LineFeeds, true);
    Module1::sor = columns;
    Module1::DelimitedTextHeader =
        textexport::BuildHeaderLine(LineEnding::LineFeeds, delimiter, textexport::MatchedAttributes(columns));
    UsersModule::ASIPShort[1] = QStringLiteral("bytext");
    QCOMPARE(Module1::ExportTextDirect(link()).end, SendEnd::Sent);

    QString error;
    const directtest::Records users = exported(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QMap<QString, QStringList> byUsers = users.value("byusers");
    const QMap<QString, QStringList> byText = users.value("bytext");
    // Both "<colon>" markers have to be plain colons in the directory, including the one in the
    // URL.
    QCOMPARE(byUsers.value("Comment"), QStringList{"Room: 3, see afp://srv/x"});
    QCOMPARE(byUsers.value("Keywords"), QStringList{"a,b"});
    QCOMPARE(byText.value("Comment"), byUsers.value("Comment"));
    QCOMPARE(byText.value("Keywords"), byUsers.value("Keywords"));
}

void TestTextSend::failuresLeaveTheNode_data()
{
    // Built from Columns alone, so the last row's extra "<Title>" gives records of seven fields
    // under a header that declares six.
    const QString built = textexport::BuildHeaderLine(LineEnding::LineFeeds, FieldDelimiter::Comma,
                                                      textexport::MatchedAttributes(Columns));
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("status"); // 0: any status but 0
    QTest::addColumn<QString>("said");
    QTest::newRow("a wrong password") << "Zx9-not-it" << built << Columns << 2 << "authentication failed";
    QTest::newRow("no header") << "admin"
                               << "" << Columns << 0 << "";
    QTest::newRow("a header typed for people") << "admin"
                                               << "Login,Name,Password,UID,Comment,Home" << Columns << 0 << "";
    QTest::newRow("a column added after the header was built")
        << "admin" << built << Columns + QStringList{"<Title>"} << 0 << "";
}

void TestTextSend::failuresLeaveTheNode()
{
    QFETCH(QString, password);
    QFETCH(QString, header);
    QFETCH(QStringList, columns);
    QFETCH(int, status);
    QFETCH(QString, said);
    setUp(FieldDelimiter::Comma, LineEnding::LineFeeds, true);
    // A good send comes first, so that the node holds something the failing send could damage.
    QCOMPARE(Module1::ExportTextDirect(link()).end, SendEnd::Sent);
    const QByteArray before = nodeStore();
    QVERIFY(!before.isEmpty());

    // Without a changed value, a send that wrongly got through could store the same data and go
    // unnoticed in the byte comparison.
    UsersModule::ASIPComment[1] = "changed";
    m_answer.password = password;
    Module1::DelimitedTextHeader = header;
    Module1::sor = columns;
    const exportdirect::SendResult result = Module1::ExportTextDirect(link());
    QCOMPARE(result.end, SendEnd::ToolFailed);
    QCOMPARE(result.runs.size(), 1);
    const int exitCode = result.runs[0].exitCode;
    // Where the table gives 0, any positive status will do; the wrong password must give exactly
    // 2.
    QVERIFY(status == 0 ? exitCode > 0 : exitCode == status);
    QCOMPARE(Module1::alert.message, "Sending to the server failed.");
    QVERIFY2(
        Module1::alert.explanation.contains(
            QStringLiteral("The export file was not taken as a whole: dsimport ended with status %1.").arg(exitCode)),
        qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.contains(said));
    // The administrator's name is "admin" as well, so in the rows with the right password this
    // also keeps the name out of the explanation.
    QVERIFY(!Module1::alert.explanation.contains(password));
    QCOMPARE(nodeStore(), before);
    // The log shown is the failed run's.
    QCOMPARE(m_logsShown.last(), result.importLog.text);
}

void TestTextSend::endsBeforeTheTool_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<SendEnd>("end");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("Stop while the file is written") << "stop" << SendEnd::WriterCancelled << 0;
    QTest::newRow("the server dialog cancelled") << "cancel" << SendEnd::DialogCancelled << 1;
    QTest::newRow("no columns") << "no columns" << SendEnd::WriterFailed << 0;
    QTest::newRow("user IDs the directory cannot keep") << "ids" << SendEnd::WriterFailed << 0;
    QTest::newRow("the preparation stops") << "preparation" << SendEnd::PreparationStopped << 0;
}

void TestTextSend::endsBeforeTheTool()
{
    QFETCH(QString, how);
    QFETCH(SendEnd, end);
    QFETCH(int, dialogs);
    setUp(FieldDelimiter::Comma, LineEnding::LineFeeds, true);
    // Set from the sheet because showing it clears the flag; setting it here directly would have
    // no effect.
    if (how == "stop")
        m_onSheet = [] { Module1::cncld = true; };
    if (how == "cancel")
        m_cancel = true;
    if (how == "no columns")
        Module1::sor.clear();
    // The three pupils would get 2147483646, 2147483647 and 2147483648, and the last is one more
    // than a signed 32-bit number holds.
    if (how == "ids")
        Module1::UIDStart = 2147483646;
    // For this step true means stop; init() gives the value that lets the send go on.
    if (how == "preparation")
        exportcommon::preparationSteps().dupCheck = [] { return true; };
    const exportdirect::SendResult result = Module1::ExportTextDirect(link());
    QCOMPARE(result.end, end);
    QCOMPARE(m_dialogs, dialogs);
    // No run recorded and an empty store together show that the tool was not started.
    QVERIFY(result.runs.isEmpty());
    QVERIFY(nodeStore().isEmpty());
    // The progress sheet must be told to close however the send ends, or it would stay open.
    QVERIFY(Module1::progress.clse);
    if (how == "stop")
        QVERIFY(Module1::ThreadCancelled);
    // These two are errors the user must be told of. Stop and Cancel are the user's own choice.
    if (how == "no columns" || how == "ids")
        QVERIFY(Module1::alert.pending);
}

// The temporary folder cannot be made: the send stops before the server dialog asks for the password.
void TestTextSend::noTemporaryFileNoPassword()
{
    setUp(FieldDelimiter::Comma, LineEnding::LineFeeds, true);
    // A plain file at "support" makes it impossible to create the folder "support/Kavrelund" below
    // it.
    QFile blocker(m_dir->filePath("support"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("a file where the folder should be");
    blocker.close();
    const exportdirect::SendResult result = Module1::ExportTextDirect(link());
    QCOMPARE(result.end, SendEnd::NoTemporaryFiles);
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    QVERIFY(nodeStore().isEmpty());
}

// What the tool is given, seen by a stand-in that records its run: the export's own file, readable by its owner only
// in a folder of the send's own, and the password on standard input, never among the arguments.
void TestTextSend::theFileSentIsTheExport()
{
    directtest::FakeTool tool;
    QVERIFY(tool.install(m_dir->filePath("fake"), "ok"));
    setUp(FieldDelimiter::Colon, LineEnding::Both, true);
    // The blank, semicolon and "$(" would be altered or acted on if the password passed through a
    // shell, so its unchanged arrival shows that it did not.
    m_answer = {Node, "diradmin", "pass word; $(rm -rf /)", 4};
    QCOMPARE(Module1::ExportTextDirect(link()).end, SendEnd::Sent);
    QCOMPARE(tool.runs(), 1);
    // The same settings are now exported to an ordinary file, which must match byte for byte what
    // the tool was given.
    Module1::fim = kit::FolderItem(m_dir->filePath("export-file.txt"));
    QCOMPARE(textexport::RunTextExport(), textexport::RunEnd::Finished);
    QCOMPARE(tool.file(1), readFile(m_dir->filePath("export-file.txt")));
    QCOMPARE(tool.recorded(1, "mode"), QByteArray("600"));
    QCOMPARE(tool.recorded(1, "dirmode"), QByteArray("700"));
    const QStringList argv = tool.argv(1);
    // Everything after the file's path is compared as a whole list, so an additional argument,
    // such as the password, would fail here.
    QCOMPARE(argv.mid(1), QStringList({Node, "N", "--username", "diradmin"}));
    QVERIFY(QFileInfo(argv.first()).fileName() == "Kavrelund Export.txt");
    QCOMPARE(tool.stdinLine(1), QByteArray("pass word; $(rm -rf /)"));
}

// Runs without a GUI application, which is why the dialog, the log window and the progress sheet
// are replaced by callbacks.
QTEST_GUILESS_MAIN(TestTextSend)
#include "tst_textsend.moc"
