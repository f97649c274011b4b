// The pupil export entries: the steps in their order and where each stop ends the run, the folder dialog of each
// product, the preview rows, and the road from a table to the files through a staged folder dialog.
#include "export/pupils/PupilEntry.h"

#include "EntryRecorder.h"
#include "PupilsTestSupport.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UserNameAssembly.h"
#include "export/pupils/FolderTreeExport.h"
#include "export/pupils/PupilWriter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace exportpupils;
using namespace pupilstest;

// Lets a Product travel through QVariant, which the data columns and QFETCH need. The macro has to
// stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(exportpupils::Product)

using Rows = std::vector<QStringList>;

// EntryRecorder stands in for the sheet, the preparation steps and the folder dialog and logs them
// in order, while the pupil writer is the real one and runs in its own thread. Tests that start it
// must wait for its end before they read its result.
class TestPupilEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void steps_data();
    void steps();
    void numbersOfUserNamesAreResetOthersKept();
    void previewRows_data();
    void previewRows();
    void previewAndExportFromTheFormulatedNames();
    void cancelledFolderDialogWritesNothing();
    void previewsReportAFailure_data();
    void previewsReportAFailure();
};

void TestPupilEntry::init()
{
    // Rows count from 1, so index 0 of the per-row lists belongs to no pupil.
    freshTable(2);
    setRow(1, "Ann", "5A");
    setRow(2, "Bob", "5B");
    UsersModule::ipassword[1] = "pw1";
    UsersModule::ipassword[2] = "pw2";
}

void TestPupilEntry::steps_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<bool>("preview");
    // The value is compared with fixed step names in steps(); a misspelt one would stop nothing
    // and the row would run to its end.
    QTest::addColumn<QString>("stopAt"); // the step that stops the run; empty for none
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("closeAsked"); // by the entry or the preview (a stopping step closes the sheet itself)
    QTest::addColumn<bool>("writerStarted");

    // Each caption is logged by an events entry before the step that carries it in brackets, so
    // the order shows that the user sees the caption before the step starts.
    const QStringList head{"sheet", "events: Assembling Names", "Concatenation (Assembling Names)"};
    const QStringList checks{"events: Checking for name duplicates internally...",
                             "DupCheck (Checking for name duplicates internally...)",
                             "DupNetInfo (Checking for name duplicates internally...)"};
    const QStringList twExport{"events: Ready to save pupil files...",
                               "folder dialog: Please select the Pupils folder for Tapwright | Tapwright Pupil Export"};
    const QStringList ldExport{"events: Ready to save pupil files...",
                               "folder dialog: Please select the Pupils folder for Lexidrill | Lexidrill Pupil Export"};
    const Product tw = Product::Tapwright;
    const Product ld = Product::Lexidrill;

    // closeAsked has no effect in the two export rows that start a writer, because steps()
    // compares it only when none was started.
    QTest::newRow("Tapwright export") << tw << false << "" << head + checks + twExport << false << true;
    QTest::newRow("Lexidrill export") << ld << false << "" << head + checks + ldExport << false << true;
    QTest::newRow("Tapwright preview") << tw << true << "" << head + checks + QStringList{"preview: 2 rows"} << true
                                       << false;
    QTest::newRow("Lexidrill preview") << ld << true << "" << head + checks + QStringList{"preview: 2 rows"} << true
                                       << false;
    QTest::newRow("Stop while names are assembled") << tw << false << "Concatenation" << head << false << false;
    // The first two entries are the caption and DupCheck itself, so DupNetInfo must not have been
    // called.
    QTest::newRow("user names left in conflict")
        << tw << false << "DupCheck" << head + checks.mid(0, 2) << false << false;
    // The log is complete up to the last check, as the stop comes from that check's answer. Unlike
    // the two stops above, this one leaves closing the sheet to the entry.
    QTest::newRow("conflict with the directory, export")
        << ld << false << "DupNetInfo" << head + checks << true << false;
    QTest::newRow("conflict with the directory, preview")
        << ld << true << "DupNetInfo" << head + checks << true << false;
}

void TestPupilEntry::steps()
{
    QFETCH(Product, product);
    QFETCH(bool, preview);
    QFETCH(QString, stopAt);
    QFETCH(QStringList, log);
    QFETCH(bool, closeAsked);
    QFETCH(bool, writerStarted);

    EntryRecorder recorder;
    // The first flag means success and the other two mean a stop, so an empty stopAt lets all
    // three steps pass.
    recorder.concatenationOk = stopAt != "Concatenation";
    recorder.dupCheckStops = stopAt == "DupCheck";
    recorder.dupNetInfoStops = stopAt == "DupNetInfo";
    QTemporaryDir dir;
    recorder.folder = dir.path();
    // A leftover value, so that the zero expected below proves a reset and not just an untouched
    // default.
    Module1::progress.max = 99;
    // An earlier test may have left a writer behind, so a new one is recognised by a changed
    // pointer and not by a non-null one.
    PupilWriterThread* before = lastPupilWriter();

    if (product == Product::Tapwright)
        Module1::ExportTW(preview, recorder.link());
    else
        Module1::ExportLD(preview, recorder.link());

    QCOMPARE(recorder.log, log);
    QCOMPARE(Module1::progress.max, 0);
    QCOMPARE(lastPupilWriter() != before, writerStarted);
    if (writerStarted) {
        QCOMPARE(Module1::fim.path(), dir.path());
        // The wait comes before the results are read, and also before the temporary folder is
        // deleted at the end of this function.
        QVERIFY(ended(lastPupilWriter()));
        QCOMPARE(lastPupilWriter()->product(), product);
        QCOMPARE(lastPupilWriter()->result().written, 2);
    } else {
        QCOMPARE(Module1::progress.clse, closeAsked);
    }
    QVERIFY(!Module1::progress.doAReport);
}

void TestPupilEntry::numbersOfUserNamesAreResetOthersKept()
{
    // The entry at index 0 has to keep its 5, while those of rows 1 and 2 go to 0. The second list
    // and the short names must come through unchanged.
    UsersModule::anrn = {5, 6, 7};
    UsersModule::ansn = {8, 9, 10};
    UsersModule::ASIPShort = QStringList{"x", "short1", "short2"};
    EntryRecorder recorder;
    Module1::ExportTW(true, recorder.link());
    QCOMPARE(UsersModule::anrn, (QList<int>{5, 0, 0}));
    QCOMPARE(UsersModule::ansn, (QList<int>{8, 9, 10}));
    QCOMPARE(UsersModule::ASIPShort, (QStringList{"x", "short1", "short2"}));
    // Searches the whole log at once, so no step or caption may mention short names.
    QVERIFY(!recorder.log.join(',').contains("Short"));
}

void TestPupilEntry::previewRows_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<bool>("useASIP");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QStringList>("names");   // pupil column
    QTest::addColumn<QStringList>("classes"); // class column

    const Product tw = Product::Tapwright;
    // With zero repeats the "<r>" stays in the name as it is and each table row gives one line.
    QTest::newRow("one row per table row, fixed class")
        << tw << 0 << false << "Year 5" << QStringList{"Ann<r>", "Bob<r>"} << QStringList{"Year 5", "Year 5"};
    QTest::newRow("two users, three repeats, in table order")
        << tw << 3 << false << "" << QStringList{"Ann01", "Ann02", "Ann03", "Bob01", "Bob02", "Bob03"}
        << QStringList(6, "");
    // The class comes from each row's own group here. The empty group of row 1 stays empty and
    // does not fall back to the fixed text.
    QTest::newRow("imported groups, one of them empty")
        << Product::Lexidrill << 0 << true << "ignored" << QStringList{"Ann<r>", "Bob<r>"} << QStringList{"", "5B"};
    QTest::newRow("imported groups with repeats")
        << Product::Lexidrill << 2 << true << "" << QStringList{"Ann01", "Ann02", "Bob01", "Bob02"}
        << QStringList{"", "", "5B", "5B"};
}

// The password of every row is the one formulated for the name shown, in plain text whatever the file will hold.
void TestPupilEntry::previewRows()
{
    QFETCH(Product, product);
    QFETCH(int, repeats);
    QFETCH(bool, useASIP);
    QFETCH(QString, fixed);
    QFETCH(QStringList, names);
    QFETCH(QStringList, classes);

    setRow(1, "Ann<r>", "");
    setRow(2, "Bob<r>", "5B");
    Module1::urpt = repeats;
    Module1::fd = 1;
    Module1::oip = true;
    Module1::mpass = "master";
    // The profile holds pointers to the product's live settings, so the assignments below change
    // what the preview reads.
    const ProductProfile& p = profile(product);
    *p.useASIP = useASIP;
    *p.group = fixed;
    *p.encrypt = true;
    *p.pupilChoose = true;

    const Rows rows = pupilPreviewRows(product);
    QCOMPARE(pupilPreviewHeadings(), (QStringList{"Pupil", "Password", "Class"}));
    QCOMPARE(int(rows.size()), names.size());
    QSet<QString> passwords;
    for (int i = 0; i < names.size(); ++i) {
        // Leads from the shown name back to its table row: "Ann02" belongs to row 1, "Bob01" to
        // row 2.
        const int row = names.at(i).startsWith("Ann") ? 1 : 2;
        QCOMPARE(rows[size_t(i)], (QStringList{names.at(i), Module1::makepassword(names.at(i), row), classes.at(i)}));
        passwords.insert(rows[size_t(i)].at(1));
    }
    // Two users with three repeats must give six different passwords, so one password per table
    // row would fail here.
    QCOMPARE(passwords.size(), names.size());

    // The other product with other class settings differs in the class column only.
    const Product other = product == Product::Tapwright ? Product::Lexidrill : Product::Tapwright;
    *profile(other).group = "Other";
    const Rows otherRows = pupilPreviewRows(other);
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(otherRows[i].mid(0, 2), rows[i].mid(0, 2));
        QCOMPARE(otherRows[i].at(2), "Other");
    }
}

// The real formulation, then the preview list and the files from the same names.
void TestPupilEntry::previewAndExportFromTheFormulatedNames()
{
    UsersModule::firstname[1] = "Ann";
    UsersModule::lastname[1] = "Smith";
    UsersModule::firstname[2] = "Bob";
    UsersModule::lastname[2] = "Jones";
    // Emptied so that the names expected below can only come from the assembling step.
    UsersModule::username[1].clear();
    UsersModule::username[2].clear();
    Module1::concformat = "<f0>.<l0>";
    EntryRecorder recorder;
    // Only this step is replaced by the real one. It runs again in the export below and must
    // arrive at the same names as in the preview.
    exportcommon::preparationSteps().concatenation = [] { return Module1::Concatenation(); };

    Module1::ExportLD(true, recorder.link());
    QCOMPARE(recorder.rows, (Rows{{"Ann.Smith", "pw1", ""}, {"Bob.Jones", "pw2", ""}}));

    QTemporaryDir dir;
    recorder.folder = dir.path();
    Module1::ExportLD(false, recorder.link());
    QVERIFY(ended(lastPupilWriter()));
    QCOMPARE(tree(dir.path()), (QStringList{"Ann.Smith", "Bob.Jones"}));
    // The lines of the file end in a carriage return, and the fifth holds the password.
    QCOMPARE(QString::fromUtf8(readFile(dir.filePath("Bob.Jones"))).split('\r').at(4), "pw2");
}

void TestPupilEntry::cancelledFolderDialogWritesNothing()
{
    // A folder from an earlier run, which must not be used as the target when the dialog is
    // cancelled. The recorder gets no folder, and that is the cancel.
    Module1::fim = kit::FolderItem("/somewhere/before");
    EntryRecorder recorder;
    Module1::ExportTW(false, recorder.link());
    QVERIFY(!Module1::fim.isValid());
    // The writer is started even without a folder. It ends with NoTarget and closes the sheet, and
    // no alert appears, since cancelling is no error.
    QVERIFY(ended(lastPupilWriter()));
    QCOMPARE(lastPupilWriter()->result().end, PupilRunEnd::NoTarget);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::alert.pending);
}

void TestPupilEntry::previewsReportAFailure_data()
{
    QTest::addColumn<QString>("preview");
    QTest::newRow("Tapwright") << "PreviewTW";
    QTest::newRow("Lexidrill") << "PreviewLD";
    QTest::newRow("folders") << "PreviewFolders";
}

void TestPupilEntry::previewsReportAFailure()
{
    QFETCH(QString, preview);
    EntryRecorder recorder;
    exportpupils::ExportLink link = recorder.link();
    // Replaces only the step that hands the rows to the list. The exception must be caught inside
    // the preview, and its text must reach the alert's explanation.
    link.fillPreview = [](const QStringList&, Rows) { throw std::runtime_error("the list refused its rows"); };
    if (preview == "PreviewTW")
        Module1::PreviewTW(link);
    else if (preview == "PreviewLD")
        Module1::PreviewLD(link);
    else
        Module1::PreviewFolders(link);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
    QCOMPARE(Module1::alert.message, "The preview stopped.");
    QCOMPARE(Module1::alert.explanation, "the list refused its rows");
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPupilEntry)
#include "tst_pupilentry.moc"
