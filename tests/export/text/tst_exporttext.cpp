// "Export…" and "Preview…" of the custom text export: the preparation in its order and where it stops, the save
// dialog and the worker, the main window's preview and the set-up window's sample.
#include "export/text/ExportText.h"

#include "TextTestSupport.h"
#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"
#include "export/text/TextExportRun.h"
#include "export/text/TextPreview.h"

#include <QTemporaryDir>
#include <QTest>

using namespace textexport;
using namespace texttest;

namespace {

// The preparation's steps and the window's services, each writing what it sees into a log.
struct Spy
{
    // Step and save entries read "name:message" with the progress message current at that moment.
    // The sheet and number entries hold no colon, which is what lets stops() pick the steps out by
    // filtering for ":".
    QStringList log;
    QString stopAt;   // the step that answers "stop"
    QString savePath; // what the save dialog answers
    QString proposed; // what it was offered
    // Sets cncld during dupNetInfo while that step still answers "go on", as if Stop were pressed
    // during the last check.
    bool pressStopLate = false;

    // The lambdas keep a pointer to this Spy, so it has to stay alive until cleanup() has taken
    // them out again.
    void install()
    {
        // Clearing cncld here gives each run a fresh start; without it the Stop left over from
        // stopAfterTheLastCheck() would still be set in the next test.
        exportcommon::setProgressSheetShower([this] {
            log << "sheet";
            Module1::cncld = false;
        });
        // Builds one step. stopValue is the answer that ends the preparation: false from the two
        // steps that make names, true from the three checks. A step that does not stop returns the
        // opposite, so with stopAt "dupCheck" both naming steps and dupCheck itself return true,
        // and only the last of these halts the run.
        const auto step = [this](const QString& name, bool stopValue) {
            return [this, name, stopValue] {
                log << name + ":" + Module1::progress.message;
                // init() fills both number lists with 7, so a 0 at index 2 shows that the
                // preparation has zeroed that list before this step, and a 7 that it has not done
                // so yet.
                if (name == "dupCheck")
                    log << QStringLiteral("anrn=%1 ansn=%2").arg(UsersModule::anrn[2]).arg(UsersModule::ansn[2]);
                if (name == "dupCheckShort")
                    log << QStringLiteral("ansn=%1").arg(UsersModule::ansn[2]);
                if (name == "dupNetInfo" && pressStopLate)
                    Module1::cncld = true;
                const bool stop = name == stopAt;
                if (stop)
                    Module1::progress.clse = true;
                return stop ? stopValue : !stopValue;
            };
        };
        exportcommon::PreparationSteps& s = exportcommon::preparationSteps();
        s.concatenation = step("concatenation", false);
        s.concatenationShort = step("concatenationShort", false);
        s.dupCheck = step("dupCheck", true);
        s.dupCheckShort = step("dupCheckShort", true);
        s.dupNetInfo = step("dupNetInfo", true);
        // An empty savePath plays the cancelled dialog.
        exportLink().askSaveFile = [this](const QString& name) {
            log << "save:" + Module1::progress.message;
            proposed = name;
            return savePath;
        };
    }
};

} // namespace

// The code under test keeps its state in the Module1 and UsersModule globals, so init() sets the
// values the tests depend on and each test changes just what its case needs.
class TestExportText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void preparationInOrder();
    void stops_data();
    void stops();
    void saveDialogCancelled();
    void stopAfterTheLastCheck();
    void userIdsRefusedBeforeTheDialog();
    void previewRows_data();
    void previewRows();
    void previewHeadingsAndWidths();
    void previewEntry();
    void previewStopsWithThePreparation();
    void sample_data();
    void sample();
    void userIdsPastTheLimit();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Spy m_spy;
};

void TestExportText::init()
{
    // Replacing the pointer deletes the previous test's folder with its files, so a file found at
    // savePath was written by the current test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(loadTable(dataPath("fixture-table.tsv")));
    UsersModule::anrn.fill(7);
    UsersModule::ansn.fill(7);
    // The columns and their headings are set in step: ctheading closes each heading with a tab,
    // the last one included.
    Module1::sor = QStringList{"<Kavrelund Short Name>", "<Full Name>"};
    Module1::ctheading = QStringLiteral("<Kavrelund Short Name>\t<Full Name>\t");
    Module1::DelimitedTextLineEnding = QStringLiteral("\n");
    // The two dots matter: the save dialog is to be offered "class.txt", the name cut at its first
    // dot, and not "class.2015.txt".
    Module1::ImportedFileName = QStringLiteral("class.2015.csv");
    Module1::setEventPump([] {});
    m_spy.log.clear();
    m_spy.stopAt.clear();
    m_spy.pressStopLate = false;
    m_spy.savePath = m_dir->filePath("class.txt");
    m_spy.install();
}

// The services must be taken out after each test. The showPreview lambdas of the preview tests
// capture local variables by reference, which are gone once the test function returns.
void TestExportText::cleanup()
{
    exportLink() = ExportLink();
    exportcommon::resetPreparationSteps();
    exportcommon::setProgressSheetShower({});
    Module1::setEventPump({});
}

void TestExportText::preparationInOrder()
{
    ThreadText* worker = Module1::ExportText();
    QVERIFY(worker);
    // dupNetInfo is logged with the short-name message because no new message is set between the
    // two checks.
    QCOMPARE(
        m_spy.log,
        (QStringList{"sheet", "concatenation:Assembling Names", "concatenationShort:Assembling Short Names",
                     "dupCheck:Checking for name duplicates internally...",
                     // user-name numbers are zeroed before their check, short-name ones after it
                     "anrn=0 ansn=7", "dupCheckShort:Checking for short name duplicates internally...", "ansn=0",
                     "dupNetInfo:Checking for short name duplicates internally...", "save:Ready to save file..."}));
    QCOMPARE(m_spy.proposed, "class.txt");
    QCOMPARE(Module1::fim.path(), m_spy.savePath);
    // The worker writes the file, so neither its result nor the file may be read before it has
    // ended.
    waitForWorker(worker);
    QCOMPARE(worker->result(), RunEnd::Finished);
    // The fields are separated by commas, so "Smith, Ann" and "bjones,bj" are quoted and the
    // values without a comma stay bare.
    QCOMPARE(readFile(m_spy.savePath), "asmith,\"Smith, Ann\"\n\"bjones,bj\",Bob Jones\ncyoung,Cy Young\n");
}

void TestExportText::stops_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("Stop while names are made") << "concatenation";
    QTest::newRow("Stop while short names are made") << "concatenationShort";
    QTest::newRow("user-name duplicates") << "dupCheck";
    QTest::newRow("short-name duplicates") << "dupCheckShort";
    QTest::newRow("directory check") << "dupNetInfo";
}

void TestExportText::stops()
{
    QFETCH(QString, step);
    m_spy.stopAt = step;
    QCOMPARE(Module1::ExportText(), nullptr);
    // The last remaining entry being the stopping step proves two things: no later step ran, and
    // the save dialog was not opened, since that would have added a "save:" entry.
    const QStringList steps = m_spy.log.filter(":");
    // The colon is part of the comparison because step names share beginnings: "dupCheckShort:"
    // would otherwise pass for "dupCheck".
    QVERIFY(steps.last().startsWith(step + ":"));
    QVERIFY(Module1::progress.clse);
    QVERIFY(!QFile::exists(m_spy.savePath));
}

// Cancelling the dialog differs from a stopped preparation: ExportText() still returns a worker,
// and that worker ends with NoTarget and without an alert.
void TestExportText::saveDialogCancelled()
{
    m_spy.savePath.clear();
    // A target left from an earlier export, to show that cancelling replaces it with an invalid
    // item and the run cannot write there.
    Module1::fim = kit::FolderItem(m_dir->filePath("earlier.txt"));
    ThreadText* worker = Module1::ExportText();
    QVERIFY(!Module1::fim.isValid());
    waitForWorker(worker);
    QCOMPARE(worker->result(), RunEnd::NoTarget);
    QVERIFY(Module1::alert.message.isEmpty());
    QVERIFY(Module1::progress.clse);
}

// The last check answers "go on" although cncld is set, so ExportText() has to look at the flag
// itself between that check and the dialog.
void TestExportText::stopAfterTheLastCheck()
{
    m_spy.pressStopLate = true;
    QCOMPARE(Module1::ExportText(), nullptr);
    QVERIFY(!m_spy.log.last().startsWith("save:"));
    QVERIFY(Module1::progress.clse);
}

void TestExportText::userIdsRefusedBeforeTheDialog()
{
    Module1::sor = QStringList{"<Kavrelund User ID>"};
    // Below 100, the lowest user ID accepted.
    Module1::UIDStart = 12;
    QCOMPARE(Module1::ExportText(), nullptr);
    QCOMPARE(Module1::alert.message, "User ID is out of range.");
    QVERIFY(!m_spy.log.last().startsWith("save:"));
}

// The row count is users times repeats, or just users when repeats is 0. User IDs rise with each
// record and not with each user: after a1 to a3 take 1025 to 1027, b1 gets 1028.
void TestExportText::previewRows_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QStringList>("column");
    QTest::newRow("two users, three repeats")
        << 2 << 3 << QStringList{"a1 1025", "a2 1026", "a3 1027", "b1 1028", "b2 1029", "b3 1030"};
    QTest::newRow("three users, no repeat") << 3 << 0 << QStringList{"a 1025", "b 1026", "c 1027"};
    QTest::newRow("no users") << 0 << 0 << QStringList();
}

void TestExportText::previewRows()
{
    QFETCH(int, users);
    QFETCH(int, repeats);
    QFETCH(QStringList, column);
    freshTable(users);
    // Row 1 becomes "a", row 2 "b" and so on. The <r> tag, which turns into the repeat number, is
    // added only when there are repeats.
    for (int row = 1; row <= users; ++row)
        UsersModule::ASIPShort[row] = QString(QChar(u'a' + row - 1)) + (repeats > 0 ? "<r>" : "");
    Module1::urpt = repeats;
    Module1::fd = 0;
    Module1::sor = QStringList{"<Kavrelund Short Name> <Kavrelund User ID>", ""};
    const PreviewTable table;
    QCOMPARE(table.rowCount(), qint64(column.size()));
    QStringList cells;
    for (qint64 r = 0; r < table.rowCount(); ++r) {
        cells << table.cell(r, 0);
        QCOMPARE(table.cell(r, 1), QString());
    }
    QCOMPARE(cells, column);
    // The list's columns hold the same cells, record by record.
    bool stopped = true;
    const PreviewColumns made = previewColumns(table, &stopped);
    // The flag starts as true, so this also proves that previewColumns() sets it.
    QVERIFY(!stopped);
    QCOMPARE(made.rows, int(column.size()));
    QCOMPARE(made.columns.size(), size_t(2));
    QCOMPARE(made.columns.at(0), column);
    // An empty column still holds one empty string per record, which keeps the columns equally
    // long.
    QCOMPARE(made.columns.at(1), QStringList(column.size(), QString()));
}

void TestExportText::previewHeadingsAndWidths()
{
    Module1::sor = QStringList{"<First Name>", "", "x <Last Name>"};
    Module1::ctheading = QStringLiteral("<First Name>\t<empty>\tx <Last Name>\t");
    Module1::TextDelim = QStringLiteral(":");
    UsersModule::iServerURL[1] = "afp://server";
    const PreviewTable table;
    QCOMPARE(table.columnCount(), 3);
    // The tab that ends ctheading must not produce a fourth, empty heading.
    QCOMPARE(table.headings(), (QStringList{"<First Name>", "<empty>", "x <Last Name>"}));
    QCOMPARE(table.widths(), "150,150,150");
    // Without a header the colon tag is text of its field (the file quotes it), with or without the URL's colon.
    Module1::sor = QStringList{"<Imported Server URL><colon>"};
    QCOMPARE(PreviewTable().cell(0, 0), "afp://server:");
    UsersModule::iServerURL[1] = "server";
    QCOMPARE(PreviewTable().cell(0, 0), "server:");
}

void TestExportText::previewEntry()
{
    // No real row count is -1, so the comparison with 3 also shows that showPreview was called.
    qint64 rows = -1;
    exportLink().showPreview = [&](const PreviewTable& table) { rows = table.rowCount(); };
    Module1::PreviewText();
    QCOMPARE(rows, 3);
    // The sheet's next tick shows the numbers appended by this run's checks, and closes.
    QVERIFY(Module1::progress.doAReport);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!m_spy.log.filter("save:").size());
}

void TestExportText::previewStopsWithThePreparation()
{
    bool shown = false;
    m_spy.stopAt = "concatenation";
    exportLink().showPreview = [&](const PreviewTable&) { shown = true; };
    Module1::PreviewText();
    QVERIFY(!shown);
    QVERIFY(Module1::progress.clse);
}

void TestExportText::sample_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("rows");
    // The sample stops at ten rows; shorter tables give one row per user.
    QTest::newRow("25 users") << 25 << 10;
    QTest::newRow("4 users") << 4 << 4;
    QTest::newRow("no users") << 0 << 0;
}

void TestExportText::sample()
{
    QFETCH(int, users);
    QFETCH(int, rows);
    freshTable(users);
    for (int row = 1; row <= users; ++row) {
        UsersModule::username[row] = QStringLiteral("User%1 <r>").arg(row);
        UsersModule::ASIPComment[row] = QStringLiteral("a\tb");
    }
    // In the preview three repeats give three records per user, numbered 1 to 3. The sample keeps
    // one row per user and puts the count itself, 3, in place of <r>.
    Module1::urpt = 3;
    Module1::fd = 0;
    const SampleTable sample = sampleTable(
        {"<Kavrelund Username>", "<Kavrelund User ID>", "<tab>|<carriagereturn>", "<Comment>", "<empty>"}, QString());
    QCOMPARE(sample.headings, (QStringList{"<Kavrelund Username>", "<Kavrelund User ID>", "<tab>|<carriagereturn>",
                                           "<Comment>", "<empty>"}));
    QCOMPARE(sample.rows.size(), rows);
    if (rows > 0) {
        // One row per user, named for the repeat count in force, one user ID step per user; tabs and carriage
        // returns show as blanks.
        QCOMPARE(sample.rows[0], (QStringList{"User1 3", "1025", " | ", "a b", ""}));
        QCOMPARE(sample.rows[1][1], "1026");
    }
}

// User IDs past the directory's limit: the preview refuses them as "Export…" does, and the sample shows no ID for
// the users past it rather than the limit itself for each of them.
void TestExportText::userIdsPastTheLimit()
{
    Module1::sor = QStringList{"<Kavrelund Short Name>", "<Kavrelund User ID>"};
    Module1::UIDStart = 2147483646; // three users: 2147483646, 2147483647 and one past the limit
    bool shown = false;
    exportLink().showPreview = [&](const PreviewTable&) { shown = true; };
    Module1::PreviewText();
    QVERIFY(!shown);
    QCOMPARE(Module1::alert.message, "User ID is out of range.");
    QVERIFY(Module1::progress.clse);

    Module1::urpt = 0;
    const SampleTable sample = sampleTable(Module1::sor, QString());
    QCOMPARE(sample.rows.size(), 3);
    QCOMPARE(sample.rows[0][1], "2147483646");
    QCOMPARE(sample.rows[1][1], "2147483647");
    // The third ID would be 2147483646 + 2 = 2147483648, so its cell stays empty while the row
    // itself remains.
    QCOMPARE(sample.rows[2][1], QString());
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file has to
// be included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestExportText)
#include "tst_exporttext.moc"
