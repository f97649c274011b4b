// The names the folder tree export takes: every name of the table as it stands, a leading "-" too, made inside the
// chosen folder; a name that would leave it or hide there is refused, and a refused row leaves nothing behind.
#include "export/pupils/FolderTreeExport.h"

#include "PupilsTestSupport.h"

#include <QTest>

#include <sys/stat.h>

using namespace exportpupils;
using namespace pupilstest;

// Every data row works on its own folders and its own table, but the settings in Module1 are
// global, so each test sets the ones it relies on before the run.
class TestFolderTreeNames : public QObject
{
    Q_OBJECT

private slots:
    // The mask belongs to the whole process, so setting it once before the first test holds for
    // every folder made here.
    void initTestCase() { ::umask(022); }
    void init();
    void hostileNamesStayInside_data();
    void hostileNamesStayInside();
    void refusedRowLeavesNoGroupFolder_data();
    void refusedRowLeavesNoGroupFolder();

private:
    QString root() const { return m_place->chosen(); }
    void table(int n) { m_place->table(n); }
    // Owned here and replaced by init(), which Qt Test calls before every data row, so no row sees
    // folders left by another.
    std::unique_ptr<ExportPlace> m_place;
};

void TestFolderTreeNames::init()
{
    m_place = std::make_unique<ExportPlace>();
    // The place has to exist first, because table() goes through m_place.
    table(3);
}

void TestFolderTreeNames::hostileNamesStayInside_data()
{
    QTest::addColumn<bool>("shortNames");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("inner");
    // The first character also tells the test what was refused: "row 2 ..." means the whole row, a
    // bare quoted name means an inner folder only.
    QTest::addColumn<QString>("refused"); // what the report names; empty: made inside the root

    QTest::newRow("ordinary") << false << "Ann"
                              << "5A"
                              << "Docs"
                              << "";
    // Taken from the chosen folder this path leads to outside/x, so an escape would show as an
    // extra entry below "outside/".
    QTest::newRow("user name up and out") << false << "../outside/x"
                                          << ""
                                          << ""
                                          << "row 2 \"../outside/x\"";
    QTest::newRow("user name parent") << false << ".."
                                      << ""
                                      << ""
                                      << "row 2 \"..\"";
    QTest::newRow("short name absolute") << true << "/tmp/x"
                                         << ""
                                         << ""
                                         << "row 2 \"/tmp/x\"";
    // With no group either, an empty name would stand for the chosen folder itself, so the row is
    // refused and reported with empty quotes.
    QTest::newRow("short name empty") << true << ""
                                      << ""
                                      << ""
                                      << "row 2 \"\"";
    QTest::newRow("user name with a leading dash") << false << "-anna"
                                                   << ""
                                                   << "Docs"
                                                   << "";
    // Expected are chosen/-2024/, chosen/-2024/Ann/ and chosen/-2024/Ann/-rf/, and a "-rf" folder
    // for each of the two neighbour rows.
    QTest::newRow("group with a leading dash") << false << "Ann"
                                               << "-2024"
                                               << "-rf"
                                               << "";
    QTest::newRow("control character") << false << "a\tb"
                                       << ""
                                       << ""
                                       << "row 2 \"a\tb\"";
    QTest::newRow("group up and out") << false << "Ann"
                                      << "../outside"
                                      << ""
                                      << "row 2 \"../outside\"";
    QTest::newRow("group parent") << false << "Ann"
                                  << ".."
                                  << ""
                                  << "row 2 \"..\"";
    // This folder would stay inside the root, but the leading dot hides it on Unix systems.
    QTest::newRow("group hidden") << false << "Ann"
                                  << ".5A"
                                  << ""
                                  << "row 2 \".5A\"";
    // From chosen/Ann the two steps up reach the base, so the path would end at "outside". The
    // pupil folder itself is still expected.
    QTest::newRow("inner name up and out") << false << "Ann"
                                           << ""
                                           << "../../outside"
                                           << "\"../../outside\"";
    QTest::newRow("inner name parent") << false << "Ann"
                                       << ""
                                       << ".."
                                       << "\"..\"";
}

void TestFolderTreeNames::hostileNamesStayInside()
{
    QFETCH(bool, shortNames);
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, inner);
    QFETCH(QString, refused);

    // Ordinary rows stand on both sides of the tested one, so a run that gave up at the refusal
    // would lack chosen/after/.
    setRow(1, "before", "", "before");
    setRow(2, name, group, name);
    setRow(3, "after", "", "after");
    Module1::CFUseShortName = shortNames;
    Module1::egf = true;
    Module1::CFInside = namesList({inner});
    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, FolderRunEnd::Finished);

    // These entries are expected in every case. "outside/" is a sibling of the chosen folder and
    // must stay empty.
    QStringList expected{"chosen/", "chosen/after/", "chosen/before/", "outside/"};
    // A refused inner name does not refuse its row, so the folders of row 2 are expected then too,
    // only without anything inside them.
    if (refused.isEmpty() || refused.startsWith('"')) {
        const QString folder = group.isEmpty() ? name : group + "/" + name;
        if (!group.isEmpty())
            expected << "chosen/" + group + "/";
        expected << "chosen/" + folder + "/";
        if (refused.isEmpty() && !inner.isEmpty()) {
            for (const QString& f : {QStringLiteral("before"), QStringLiteral("after"), folder})
                expected << "chosen/" + f + "/" + inner + "/";
        }
    }
    // QCOMPARE compares lists position by position, so the appended entries must be brought into
    // order first.
    expected.sort();
    // The tree is taken from the base and not from the chosen folder, since only there would a
    // folder made outside it be seen.
    QCOMPARE(tree(m_place->base()), expected);
    if (refused.isEmpty()) {
        QVERIFY(!Module1::alert.pending);
        return;
    }
    QCOMPARE(Module1::alert.message, "Some folders were not made.");
    QVERIFY2(Module1::alert.explanation.contains(refused), qPrintable(Module1::alert.explanation));
    // An inner name applies to all three rows and yet counts once, so the sum is 1 whichever kind
    // of name was refused.
    QCOMPARE(result.issues.refusedRowCount() + result.issues.refusedInnerNameCount(), 1);
}

// A row refused for its user name makes nothing: not its group folder, nor the group's inner folders, as the pupil
// files make no class folder for a refused row. A later row of that group still gets the group folder.
void TestFolderTreeNames::refusedRowLeavesNoGroupFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("later"); // the name of a later row of the same group; empty: none
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a name with a slash") << "a/b" << 0 << "" << QStringList{};
    // Both repeats of the row are refused, yet the test expects one refused row: the count goes by
    // table row, not by repeat.
    QTest::newRow("every repeat refused") << "a/b<r>" << 2 << "" << QStringList{};
    // The slash refuses row 1, so B/ and B/Shared/ can only come from row 2.
    QTest::newRow("a later row of the group")
        << "a/b" << 0 << "Cy" << QStringList{"B/", "B/Cy/", "B/Shared/"};
}

void TestFolderTreeNames::refusedRowLeavesNoGroupFolder()
{
    QFETCH(QString, name);
    QFETCH(int, repeats);
    QFETCH(QString, later);
    QFETCH(QStringList, expected);
    // The table is cut to the rows in use, so no unfilled row can add a refusal of its own.
    table(later.isEmpty() ? 1 : 2);
    setRow(1, name, "B");
    if (!later.isEmpty())
        setRow(2, later, "B");
    Module1::urpt = repeats;
    Module1::egf = true;
    Module1::CFGInside = namesList({"Shared"});
    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, FolderRunEnd::Finished);
    QCOMPARE(tree(root()), expected);
    QCOMPARE(result.issues.refusedRowCount(), 1);
    // The group folder and its inner folder count as made too: three for the later row "Cy", none
    // where the only row is refused.
    QCOMPARE(result.made, int(expected.size()));
}

QTEST_GUILESS_MAIN(TestFolderTreeNames)
#include "tst_foldertreenames.moc"
