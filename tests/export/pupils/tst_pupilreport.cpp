// What the pupil file writer's report names: items standing at a pupil's file name, file names that earlier pupils
// took (each named once), rows refused whatever ends the run, names too long for the file system, and the hidden
// files that ended runs left behind.
#include "export/pupils/PupilWriter.h"

#include "PupilsTestSupport.h"
#include "kit/LinkedFile.h"
#include "support/ForkedChild.h"

#include <QTest>

#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

using namespace exportpupils;
using namespace pupilstest;

namespace {

// The id of a process of this host that has ended (a child that was reaped).
qint64 endedProcess()
{
    ForkedChild child;
    if (child.inChild())
        ::_exit(0);
    child.wait();
    return child.pid();
}

// A hidden name of this host's process pid, as createFileLinked() names the files it writes.
QString asideNameOf(qint64 pid)
{
    QString name = kit::linkedFilePartName();
    const QString own = QStringLiteral("-%1-").arg(qint64(::getpid()));
    return name.replace(name.lastIndexOf(own), own.size(), QStringLiteral("-%1-").arg(pid));
}

} // namespace

class TestPupilReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemsAtAPupilsName_data();
    void itemsAtAPupilsName();
    void repeatedNamesAreNamedOnce();
    void refusedRowsAreNamedWhateverEndsTheRun_data();
    void refusedRowsAreNamedWhateverEndsTheRun();
    void nameTooLongIsRefusedForItsRow_data();
    void nameTooLongIsRefusedForItsRow();
    void leftoversOfEndedRunsAreRemoved();

private:
    QString chosen() const { return m_place->chosen(); }
    std::unique_ptr<ExportPlace> m_place;
};

void TestPupilReport::init()
{
    m_place = std::make_unique<ExportPlace>();
    m_place->table(4);
    for (int row = 1; row <= 4; ++row)
        UsersModule::ipassword[row] = QStringLiteral("pw%1").arg(row);
}

void TestPupilReport::cleanup()
{
    kit::FolderItem::setFailureInjector({});
}

void TestPupilReport::itemsAtAPupilsName_data()
{
    QTest::addColumn<QString>("item"); // what stands at row 1's file name "a" before the run
    QTest::addColumn<QString>("what"); // how the report names it; empty: a pupil file, kept without a word
    QTest::newRow("a pupil file") << "file"
                                  << "";
    QTest::newRow("a link to a pupil file") << "link to file"
                                            << "";
    QTest::newRow("a dangling link") << "dangling link"
                                     << "a link that leads nowhere";
    QTest::newRow("a folder") << "folder"
                              << "a folder";
    QTest::newRow("a link to a folder") << "link to folder"
                                        << "a link to a folder";
    QTest::newRow("an empty file") << "empty file"
                                   << "an empty file";
}

void TestPupilReport::itemsAtAPupilsName()
{
    QFETCH(QString, item);
    QFETCH(QString, what);
    const QString at = chosen() + "/a";
    const QString outside = m_place->outside();
    if (item == "file")
        QVERIFY(writeFile(at, "used by the pupil"));
    else if (item == "link to file")
        QVERIFY(writeFile(outside + "/kept", "used by the pupil") && QFile::link(outside + "/kept", at));
    else if (item == "dangling link")
        QVERIFY(QFile::link(outside + "/gone", at));
    else if (item == "folder")
        QVERIFY(QDir().mkpath(at + "/inside"));
    else if (item == "link to folder")
        QVERIFY(QFile::link(outside, at));
    else
        QVERIFY(writeFile(at, ""));
    const QStringList before = tree(m_place->base());
    m_place->table(2);
    setRow(1, "a");
    setRow(2, "b");

    const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.written, 1);
    QCOMPARE(result.kept, what.isEmpty() ? 1 : 0);
    QCOMPARE(result.issues.inTheWayCount(), what.isEmpty() ? 0 : 1);
    QStringList after = before;
    after << "chosen/b";
    after.sort();
    QCOMPARE(tree(m_place->base()), after);
    if (what.isEmpty()) {
        QVERIFY(!Module1::alert.pending);
        return;
    }
    QCOMPARE(Module1::alert.message, "Some pupil files were not written.");
    QCOMPARE(Module1::alert.explanation, "1 pupil file was not written because an item that is not a pupil file "
                                         "stands at its name: \"" +
                                             at + "\" (" + what + ").");
}

// Every file name an earlier pupil took is named once, however many pupils it turned away; the repeats of one
// person whose user name holds no repeat tag are no such pupils.
void TestPupilReport::repeatedNamesAreNamedOnce()
{
    m_place->table(5);
    for (const auto& [row, name] : {std::pair{1, "Bob"}, {2, "Bob"}, {3, "Bob"}, {4, "Cy"}, {5, "Cy"}})
        setRow(row, name);
    PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(result.written, 2);
    QCOMPARE(result.issues.repeatedCount(), 3);
    QCOMPARE(Module1::alert.explanation, "3 pupil files were not written because an earlier pupil of this export has "
                                         "the same file name: \"Bob\", \"Cy\".");

    m_place->table(2);
    setRow(1, "norep");
    setRow(2, "norep");
    Module1::urpt = 3;
    Module1::alert = {};
    result = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(result.written, 1);
    QCOMPARE(result.issues.repeatedCount(), 1);
    QCOMPARE(Module1::alert.explanation, "1 pupil file was not written because an earlier pupil of this export has "
                                         "the same file name: \"norep\".");
}

void TestPupilReport::refusedRowsAreNamedWhateverEndsTheRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<PupilRunEnd>("expected");
    QTest::addColumn<QString>("message");
    QTest::newRow("the last row") << "" << PupilRunEnd::Finished << "Some pupil files were not written.";
    QTest::newRow("a file that cannot be made") << "refused" << PupilRunEnd::FileFailed << "Unable to create the file.";
    QTest::newRow("an unexpected error") << "thrown" << PupilRunEnd::Failed << "The pupil export stopped.";
}

void TestPupilReport::refusedRowsAreNamedWhateverEndsTheRun()
{
    QFETCH(QString, end);
    QFETCH(PupilRunEnd, expected);
    QFETCH(QString, message);
    setRow(1, "a", "g/h");
    setRow(2, "b\tc");
    setRow(3, "d");
    setRow(4, "e");
    Module1::LDUseASIP = true;
    const QString failing = chosen() + "/e";
    kit::FolderItem::setFailureInjector([&](const QString& op, const QString& path) {
        if (op != "create" || path != failing || end.isEmpty())
            return false;
        if (end == "thrown")
            throw std::runtime_error("the volume went away");
        return true;
    });

    const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(result.end, expected);
    QCOMPARE(result.written, end.isEmpty() ? 2 : 1);
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::alert.message, message);
    const QString refused = "2 rows were skipped because a name in them cannot be used inside the chosen folder: "
                            "row 1 \"g/h\" (it holds a \"/\"), row 2 \"b\tc\" (it holds a control character).";
    QVERIFY2(Module1::alert.explanation.endsWith(refused), qPrintable(Module1::alert.explanation));
    if (end == "refused")
        QCOMPARE(Module1::alert.explanation,
                 "Perhaps the permissions don't allow this file to be written in " + chosen() +
                     " (Permission denied)\n\n" + refused);
    if (end == "thrown")
        QCOMPARE(Module1::alert.explanation, "the volume went away\n\n" + refused);
    // Nothing stays under a hidden name.
    QCOMPARE(tree(chosen()), end.isEmpty() ? (QStringList{"d", "e"}) : QStringList{"d"});
}

void TestPupilReport::nameTooLongIsRefusedForItsRow_data()
{
    QTest::addColumn<bool>("className"); // else the pupil's file name
    QTest::newRow("file name") << false;
    QTest::newRow("class name") << true;
}

void TestPupilReport::nameTooLongIsRefusedForItsRow()
{
    QFETCH(bool, className);
    const QString longName(300, u'x');
    m_place->table(3);
    setRow(1, "a", "5A");
    setRow(2, className ? "b" : longName, className ? longName : "5A");
    setRow(3, "c", "5A");
    Module1::TWUseASIP = true;

    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.written, 2);
    QCOMPARE(tree(chosen()), (QStringList{"5A/", "5A/a.twp", "5A/c.twp"}));
    QCOMPARE(Module1::alert.message, "Some pupil files were not written.");
    QCOMPARE(Module1::alert.explanation,
             "1 row was skipped because a name in it cannot be used inside the chosen folder: row 2 \"" + longName +
                 (className ? "" : ".twp") + "\" (it is too long for the file system).");
}

// The hidden files of runs that ended are removed from the folders a run writes into; those of runs still going
// (this process, its parent) and of other hosts stay, and so does anything that is not a file, and every folder the
// run does not write into.
void TestPupilReport::leftoversOfEndedRunsAreRemoved()
{
    const qint64 ended = endedProcess();
    QVERIFY(QDir(chosen()).mkpath("5A") && QDir(chosen()).mkpath("5B"));
    const QString endedName = asideNameOf(ended);
    const QString ownName = asideNameOf(::getpid());
    const QString aliveName = asideNameOf(::getppid());
    const QString otherHost = QStringLiteral(".kavrelund-otherhost.example-%1-0123456789ab.file.part").arg(ended);
    for (const char* folder : {"", "/5A", "/5B"}) {
        for (const QString& name : {endedName, ownName, aliveName, otherHost})
            QVERIFY(writeFile(chosen() + folder + "/" + name, "part"));
    }
    const QString endedFolder = asideNameOf(endedProcess());
    QVERIFY(QDir(chosen()).mkpath("5A/" + endedFolder));
    m_place->table(2);
    setRow(1, "a", "");
    setRow(2, "b", "5A");
    Module1::TWUseASIP = true;

    QCOMPARE(RunPupilWriter(Product::Tapwright).written, 2);
    QStringList expected;
    for (const char* folder : {"", "5A/", "5B/"}) {
        for (const QString& name : {ownName, aliveName, otherHost})
            expected << folder + name;
    }
    expected << "5B/" + endedName << "5A/"
             << "5B/"
             << "a.twp"
             << "5A/b.twp"
             << "5A/" + endedFolder + "/";
    expected.sort();
    QCOMPARE(tree(chosen()), expected);
}

QTEST_GUILESS_MAIN(TestPupilReport)
#include "tst_pupilreport.moc"
