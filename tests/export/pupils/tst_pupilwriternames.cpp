// The pupil file writer keeps every file inside the chosen folder: names that would leave it, links in it, and
// folders a user swaps for links while the run works.
#include "export/pupils/PupilWriter.h"

#include "PupilsTestSupport.h"
#include "export/pupils/FileWritePool.h"
#include "kit/CoopThread.h"

#include <QTemporaryDir>
#include <QTest>

using namespace exportpupils;
using namespace pupilstest;

// Runs the pupil writer on user names, class names and links that lead away from the chosen
// folder, and checks where the files end up. A test fills the rows, switches on class folders
// taken from those rows, calls RunPupilWriter and compares folder listings with what it expects;
// refusals are also checked in the result and in Module1::alert. Before each data row init builds
// a new ExportPlace, and afterwards cleanup resets the thread count, time slice and failure
// injector, which are set outside the test object and would otherwise carry over.
class TestPupilWriterNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostileNamesStayInside_data();
    void hostileNamesStayInside();
    void linksInTheChosenFolderAreNeverFollowed();
    void foldersSwappedForLinksDuringTheRunAreNeverFollowed_data();
    void foldersSwappedForLinksDuringTheRunAreNeverFollowed();

private:
    QString chosen() const { return m_place->chosen(); }
    void table(int n) { m_place->table(n); }
    std::unique_ptr<ExportPlace> m_place;
};

void TestPupilWriterNames::init()
{
    // The files are written on a pool of four threads, however many cores the machine has.
    setFileThreads(4);
    // The assignment builds the new place before it destroys the previous one, so from the second
    // data row on both exist for a moment.
    m_place = std::make_unique<ExportPlace>();
    table(3);
    // Rows count from 1, so the three passwords are pw1, pw2 and pw3.
    for (int row = 1; row <= 3; ++row)
        UsersModule::ipassword[row] = QStringLiteral("pw%1").arg(row);
}

void TestPupilWriterNames::cleanup()
{
    setFileThreads(0);
    kit::setTimeSliceMs(10);
    // A failed check returns from its test at once, so the injector is cleared here and not only
    // at the end of a test. The one set in the folder swap test refers to local variables that are
    // gone once that test returns.
    kit::FolderItem::setFailureInjector({});
}

// Each row streams four values in the order of these columns. The last one is both the switch
// between the two outcomes and the exact reason expected in brackets at the end of the alert.
void TestPupilWriterNames::hostileNamesStayInside_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("why"); // empty: written inside the chosen folder

    QTest::newRow("ordinary") << Product::Lexidrill << "Ann Smith"
                              << "5A"
                              << "";
    QTest::newRow("up and out") << Product::Lexidrill << "../outside/x"
                                << ""
                                << "it holds a \"/\"";
    QTest::newRow("parent folder") << Product::Lexidrill << ".."
                                   << ""
                                   << "it begins with \".\"";
    QTest::newRow("hidden file") << Product::Lexidrill << ".profile"
                                 << ""
                                 << "it begins with \".\"";
    QTest::newRow("leading dash: an ordinary file name here") << Product::Lexidrill << "-rf"
                                                              << "-5A"
                                                              << "";
    QTest::newRow("absolute path") << Product::Lexidrill << "/etc/passwd"
                                   << ""
                                   << "it holds a \"/\"";
    QTest::newRow("tab") << Product::Lexidrill << "a\tb"
                         << ""
                         << "it holds a control character";
    QTest::newRow("line feed") << Product::Lexidrill << "a\nb"
                               << ""
                               << "it holds a control character";
    // The string is joined from pieces because a plain literal would be cut off at its null
    // character, leaving only "a".
    QTest::newRow("nul") << Product::Lexidrill << QString("a") + QChar(0) + "b"
                         << ""
                         << "it holds a control character";
    // Code 0x7f lies above the printable ASCII characters, so a test for codes below 32 alone
    // would let it through.
    QTest::newRow("delete") << Product::Lexidrill << QString("a") + QChar(0x7f) << ""
                            << "it holds a control character";
    QTest::newRow("empty user name") << Product::Lexidrill << ""
                                     << ""
                                     << "it is empty";
    // The expected listing has no "chosen/5A/", so a writer that made the class folder before
    // judging the file name would fail here.
    QTest::newRow("refused file name leaves no empty class folder") << Product::Tapwright << "../x"
                                                                    << "5A"
                                                                    << "it holds a \"/\"";
    QTest::newRow("class up and out") << Product::Lexidrill << "Ann"
                                      << "../outside"
                                      << "it holds a \"/\"";
    QTest::newRow("class parent") << Product::Lexidrill << "Ann"
                                  << ".."
                                  << "it begins with \".\"";
    QTest::newRow("class current") << Product::Lexidrill << "Ann"
                                   << "."
                                   << "it begins with \".\"";
    QTest::newRow("class absolute") << Product::Lexidrill << "Ann"
                                    << "/tmp"
                                    << "it holds a \"/\"";
    QTest::newRow("class control") << Product::Lexidrill << "Ann"
                                   << "5\rA"
                                   << "it holds a control character";
    // Only a leading dot is refused; dots further inside a user or class name pass.
    QTest::newRow("dots inside are fine") << Product::Lexidrill << "a..b"
                                          << "5..A"
                                          << "";
    QTest::newRow("dash inside is fine") << Product::Lexidrill << "ann-marie"
                                         << "5-A"
                                         << "";
    QTest::newRow("Tapwright ordinary") << Product::Tapwright << "Ann"
                                        << ""
                                        << "";
    // The rule applies to the name with its extension: an empty name becomes ".twp", so the reason
    // is the leading dot and not "it is empty" as for Lexidrill, whose files have no extension.
    QTest::newRow("Tapwright empty user name: \".twp\"") << Product::Tapwright << ""
                                                         << ""
                                                         << "it begins with \".\"";
    QTest::newRow("Tapwright dot: \"..twp\"") << Product::Tapwright << "."
                                              << ""
                                              << "it begins with \".\"";
}

// The name the row would use is refused and said so; nothing is written outside the chosen folder, and the rows
// around it are written.
void TestPupilWriterNames::hostileNamesStayInside()
{
    QFETCH(Product, product);
    QFETCH(QString, userName);
    QFETCH(QString, className);
    QFETCH(QString, why);

    setRow(1, "before", "");
    setRow(2, userName, className);
    setRow(3, "after", "");
    *profile(product).useASIP = true;
    const QString ext = profile(product).extension;
    const PupilRunResult result = RunPupilWriter(product);
    QCOMPARE(result.end, PupilRunEnd::Finished);

    QStringList everything = tree(m_place->base());
    // A refused row compares this list as it stands, so the entries must be written in the sorted
    // order that tree returns.
    QStringList expected{"chosen/", "chosen/after" + ext, "chosen/before" + ext, "outside/"};
    if (why.isEmpty()) {
        // "Ann Smith" in class "5A" adds "chosen/5A/Ann Smith" here and "chosen/5A/" below;
        // Tapwright's "Ann" without a class adds "chosen/Ann.twp".
        expected << "chosen/" + (className.isEmpty() ? userName : className + "/" + userName) + ext;
        if (!className.isEmpty())
            expected << "chosen/" + className + "/";
        expected.sort();
        QCOMPARE(everything, expected);
        QVERIFY(!Module1::alert.pending);
        return;
    }
    QCOMPARE(everything, expected);
    QVERIFY(result.issues.rowRefused(2));
    QCOMPARE(result.issues.refusedRowCount(), 1);
    QCOMPARE(Module1::alert.message, "Some pupil files were not written.");
    // The text is matched up to the opening quote and again from the reason on. The quoted name
    // between them is left out, since it may be the file's or the class folder's.
    QVERIFY2(Module1::alert.explanation.startsWith("1 row was skipped because a name in it cannot be used inside the "
                                                   "chosen folder: row 2 \""),
             qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.endsWith("(" + why + ")."));
    QCOMPARE(Module1::alert.icon, 1);
}

void TestPupilWriterNames::linksInTheChosenFolderAreNeverFollowed()
{
    const QString outside = m_place->outside();
    // This link leads to a real folder, so a writer following it would leave "a" in outside.
    QVERIFY(QFile::link(outside, chosen() + "/5A"));
    // Nothing exists at the target, so creating "b" through this link would make "planted" in
    // outside, which the empty listing below rules out.
    QVERIFY(QFile::link(outside + "/planted", chosen() + "/b"));
    setRow(1, "a", "5A");
    setRow(2, "b", "");
    setRow(3, "c", "5B");
    // Without this flag the rows' groups would not choose the folders, and row 1 would never meet
    // the 5A link.
    Module1::LDUseASIP = true;
    const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(tree(outside), QStringList{});
    // The listing marks links with "@" and folders with "/". Both links are still in place, and
    // row 3 is written although the two rows before it were not.
    QCOMPARE(tree(chosen()), (QStringList{"5A@", "5B/", "5B/c", "b@"}));
    QVERIFY(result.issues.rowRefused(1));
    // The dangling link at b's name is no pupil file: named, not kept.
    QCOMPARE(result.kept, 0);
    QCOMPARE(result.issues.inTheWayCount(), 1);
    QVERIFY(
        Module1::alert.explanation.contains("row 1 \"5A\" (an item of that name is in the way that is not a folder)"));
    QVERIFY(Module1::alert.explanation.contains("\"" + chosen() + "/b\" (a link that leads nowhere)"));
}

void TestPupilWriterNames::foldersSwappedForLinksDuringTheRunAreNeverFollowed_data()
{
    // With the chosen folder swapped, all three files belong in the folder moved aside; with only
    // 5A swapped, row 2's "b" lies outside it and is not listed.
    QTest::addColumn<QString>("swapped");   // the folder swapped, relative to the chosen folder ("" for itself)
    QTest::addColumn<QStringList>("moved"); // what the folder moved aside holds after the run
    QTest::newRow("the chosen folder") << "" << QStringList{"5A/", "5A/a", "5A/c", "b"};
    QTest::newRow("a class folder") << "5A" << QStringList{"a", "c"};
}

// The folders a run writes into are the ones it checked, held open: one swapped for a link while the run makes its
// first file there is never followed, and the run's files stay in the folder it checked.
void TestPupilWriterNames::foldersSwappedForLinksDuringTheRunAreNeverFollowed()
{
    QFETCH(QString, swapped);
    QFETCH(QStringList, moved);
    const QString outside = m_place->outside();
    QVERIFY(QDir(chosen()).mkpath("5A"));
    setRow(1, "a", "5A");
    setRow(2, "b", "");
    setRow(3, "c", "5A");
    Module1::LDUseASIP = true;
    const QString folder = swapped.isEmpty() ? chosen() : chosen() + "/" + swapped;
    bool done = false;
    // The injector serves as a hook into the run: it swaps the folder when a file in it is about
    // to be created, and returns false so that the creation itself goes ahead. Once a swap has
    // succeeded, done prevents a second one, which would act on the link.
    kit::FolderItem::setFailureInjector([&](const QString& op, const QString& path) {
        if (!done && op == QLatin1String("create") && path.startsWith(folder + "/")) {
            done = swapForLink(folder, outside);
        }
        return false;
    });
    RunPupilWriter(Product::Lexidrill);
    // If no swap had taken place, an empty outside folder would prove nothing.
    QVERIFY(done);
    QCOMPARE(tree(outside), QStringList{});
    // The original folder now bears the "-moved" name, so files written through the folder held
    // open appear here.
    QCOMPARE(tree(folder + "-moved"), moved);
}

// The tests need no GUI, so this main creates a QCoreApplication. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPupilWriterNames)
#include "tst_pupilwriternames.moc"
