#include "MoverTestSupport.h"
#include "support/FewDescriptors.h"
#include "support/ForkedChild.h"
#include "tools/mover/ThreadM.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// A folder of a pair that is there but cannot be opened, or listed (too many open files, an I/O error, no
// permission), fails that pair: the report names the folder and the error, nothing of the pair is moved or copied,
// and the run ends "Migration incomplete". Only a subfolder that is not there is passed over as absent.
class TestMoverUnopened : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    QString m_dest;

    static void users(const QStringList& names)
    {
        sizeTable(int(names.size()));
        for (int r = 1; r <= names.size(); ++r) {
            UsersModule::iusername[r] = names.value(r - 1);
            UsersModule::ishortname[r] = names.value(r - 1);
            UsersModule::fullname[r] = QString("Person %1").arg(r);
        }
        Module1::hasusers = true;
    }

    // Two pupils, each with a home on both sides and files in the source's Documents.
    void roots(int files)
    {
        removeAll(m_dir.path() + "/roots");
        m_source = m_dir.path() + "/roots/Old";
        m_dest = m_dir.path() + "/roots/New";
        for (const QString name : {"amy", "bob"}) {
            QStringList lines;
            for (int f = 1; f <= files; ++f)
                lines << QString("f Documents/%1-%2.txt %1 file %2").arg(name).arg(f);
            makeTree(m_source + "/" + name, lines);
            QDir().mkpath(m_dest + "/" + name);
        }
        Module1::sf = kit::FolderItem(m_source);
        Module1::df = kit::FolderItem(m_dest);
        users({"amy", "bob"});
    }

    static movertool::RunEnd run(bool move, movertool::FileSystem* fs)
    {
        ThreadM t;
        movertool::Settings s;
        s.cmMenu = move ? 1 : 0;
        s.ReplacePopup = 0;
        s.VerifyCheckBox = true;
        t.take(s);
        t.link.DupCheck = {};
        t.link.DupCheckShort = {};
        t.link.now = [] { return QDateTime(QDate(2016, 3, 1), QTime(10, 22, 33)); };
        t.link.fs = fs;
        t.Event_Run();
        return t.result();
    }

private slots:
    void init()
    {
        freshMover();
        MoverModule::Details.clear();
    }

    void aFolderThatErrorsFailsItsPair_data();
    void aFolderThatErrorsFailsItsPair();
    void aRunShortOfDescriptorsNeverSaysCompletedWithFilesLeft_data();
    void aRunShortOfDescriptorsNeverSaysCompletedWithFilesLeft();
};

void TestMoverUnopened::aFolderThatErrorsFailsItsPair_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("op");     // the step that fails, or "absent" for a source subfolder not there
    QTest::addColumn<QString>("folder"); // the folder it fails on, below the roots
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("named"); // how the report names it
    for (const bool move : {false, true}) {
        const char* mode = move ? "move" : "copy";
        QTest::addRow("%s: source subfolder, I/O error", mode)
            << move << "openFolder"
            << "Old/bob/Documents" << EIO << "Old/bob/Documents could not be opened";
        QTest::addRow("%s: source subfolder, too many open files", mode)
            << move << "openFolder"
            << "Old/bob/Documents" << EMFILE << "Old/bob/Documents could not be opened";
        QTest::addRow("%s: source home, no permission", mode) << move << "openFolder"
                                                              << "Old/bob" << EACCES << "Old/bob could not be opened";
        QTest::addRow("%s: destination subfolder, too many open files", mode)
            << move << "openFolder"
            << "New/bob/Documents" << EMFILE << "New/bob/Documents could not be opened";
        QTest::addRow("%s: destination home, I/O error", mode) << move << "openFolder"
                                                               << "New/bob" << EIO << "New/bob could not be opened";
        QTest::addRow("%s: source subfolder cannot be listed", mode)
            << move << "list"
            << "Old/bob/Documents" << EIO << "Old/bob/Documents could not be read";
        QTest::addRow("%s: source subfolder absent", mode) << move << "absent"
                                                           << "Old/bob/Documents" << 0 << "";
    }
}

void TestMoverUnopened::aFolderThatErrorsFailsItsPair()
{
    QFETCH(bool, move);
    QFETCH(QString, op);
    QFETCH(QString, folder);
    QFETCH(int, error);
    QFETCH(QString, named);
    roots(3);
    FaultyFileSystem fs;
    if (op == "absent")
        removeAll(m_dir.path() + "/roots/" + folder);
    else
        fs.rules.append({op.toUtf8(), bytesOf(m_dir.path() + "/roots/" + folder), error});
    const auto bobBefore = pictureOf(m_source + "/bob");
    const auto amyBefore = pictureOf(m_source + "/amy/Documents");

    const movertool::RunEnd end = run(move, &fs);
    const QString report = MoverModule::Details;

    // The other pair is done whatever happened to bob's.
    QCOMPARE(pictureOf(m_dest + "/amy/Documents"), amyBefore);
    // Bob's source is as it was: nothing of a failed pair is moved, not even with Move.
    QCOMPARE(pictureOf(m_source + "/bob"), bobBefore);
    if (op == "absent") {
        QVERIFY2(end == movertool::RunEnd::Completed, qPrintable(shown(report)));
        QVERIFY(report.endsWith("\r2016-03-01 10:22:33: Migration completed"));
        return;
    }
    QVERIFY2(end == movertool::RunEnd::Incomplete, qPrintable(shown(report)));
    QVERIFY2(report.endsWith("\r2016-03-01 10:22:33: Migration incomplete"), qPrintable(shown(report)));
    // The folder and the error, in the pair's block and in the tail.
    const QString why = m_dir.path() + "/roots/" + named + " (" + QString::fromLocal8Bit(std::strerror(error)) + ")";
    QVERIFY2(report.contains("Failed: " + why + "\r"), qPrintable(shown(report)));
    QVERIFY2(report.contains("\rTransfer Failures: Items could not be moved or copied into:\r" + m_dest +
                             "/bob/Documents (" + why + ")\r"),
             qPrintable(shown(report)));
    QVERIFY(!report.contains("Migration completed"));
}

void TestMoverUnopened::aRunShortOfDescriptorsNeverSaysCompletedWithFilesLeft_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

// The run of the issue: a migration started with only a few descriptors free, in a child process of its own under
// a lowered limit. Whatever the number free, a run that says "Migration completed" has transferred every file, and
// one that has not says so; at some number free a pair's folder cannot be opened, and the report names it with
// the error while that pair's source stays whole.
void TestMoverUnopened::aRunShortOfDescriptorsNeverSaysCompletedWithFilesLeft()
{
    QFETCH(bool, move);
    bool someIncomplete = false;
    for (int free = 0; free <= 20; ++free) {
        roots(10);
        const auto amy = pictureOf(m_source + "/amy/Documents");
        const auto bob = pictureOf(m_source + "/bob/Documents");
        const QString reportFile = m_dir.path() + "/report.txt";
        QFile::remove(reportFile);
        ForkedChild child;
        if (child.inChild()) {
            movertool::RunEnd end;
            {
                movertool::FileSystem fs;
                const FewDescriptors few(64, std::size_t(free));
                if (!few.valid())
                    ::_exit(120);
                end = run(move, &fs);
            }
            QFile out(reportFile);
            if (!out.open(QIODevice::WriteOnly) || out.write(MoverModule::Details.toUtf8()) < 0 || !out.flush())
                ::_exit(121);
            out.close();
            ::_exit(int(end));
        }
        QVERIFY(child.started());
        const int status = child.wait();
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) < 120, qPrintable(QString("free %1").arg(free)));
        const auto end = movertool::RunEnd(WEXITSTATUS(status));
        QFile in(reportFile);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(in.readAll());
        const QString where = QString("%1 free: %2").arg(free).arg(shown(report));

        for (const auto& [name, before] : {std::pair{QString("amy"), amy}, std::pair{QString("bob"), bob}}) {
            const auto source = pictureOf(m_source + "/" + name + "/Documents");
            const auto dest = pictureOf(m_dest + "/" + name + "/Documents");
            const bool done = dest == before && (move ? source.isEmpty() : source == before);
            if (end == movertool::RunEnd::Completed)
                QVERIFY2(done, qPrintable(name + ", " + where));
            // Every file is somewhere whole: left in the source, or in the destination.
            for (auto it = before.begin(); it != before.end(); ++it)
                QVERIFY2(source.value(it.key()) == it.value() || dest.value(it.key()) == it.value(),
                         qPrintable(name + "/" + it.key() + ", " + where));
            if (report.contains(
                    QRegularExpression(QString("/roots/(Old|New)/%1(/Documents)? could not be opened \\(%2\\)")
                                           .arg(name, QString::fromLocal8Bit(std::strerror(EMFILE)))))) {
                QCOMPARE(source, before);
                someIncomplete = true;
            }
        }
        // The roots are there: a root that cannot be looked at is a failure with its alert, never a root gone.
        QVERIFY2(end != movertool::RunEnd::RootGone, qPrintable(where));
        if (end != movertool::RunEnd::Completed)
            QVERIFY2(!report.contains("Migration completed"), qPrintable(where));
        if (end == movertool::RunEnd::Incomplete)
            QVERIFY2(report.endsWith(": Migration incomplete"), qPrintable(where));
    }
    QVERIFY(someIncomplete);
}

QTEST_GUILESS_MAIN(TestMoverUnopened)
#include "tst_moverunopened.moc"
