#include "kit/Shell.h"

#include "DistTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The helper's removal of a pupil's item beside rm -R on a twin tree: however deep the item and however few
// descriptors the helper may hold, the same entries go, the same stay, and the exit status says the same; in
// "delete then copy" the new copy then takes the item's place. A link inside the item goes as a link, and what it
// leads to stays.
class TestDeepRemoval : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54321;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // The pupil's item Kit in documents: a chain of depth folders, a file beside every tenth folder and at the
    // bottom; with outside given, a link at the bottom to that folder, which holds a file of its own.
    static void makeItem(const QString& documents, int depth, const QString& outside)
    {
        QVERIFY(QDir().mkpath(documents));
        QByteArray at = QFile::encodeName(documents + "/Kit");
        QVERIFY(::mkdir(at.constData(), 0755) == 0);
        for (int i = 0; i < depth; ++i) {
            if (i % 10 == 0)
                QVERIFY(writeFile(QFile::decodeName(at + "/f"), "f\n"));
            at += "/d";
            QVERIFY(::mkdir(at.constData(), i % 3 == 0 ? 0700 : 0755) == 0);
        }
        QVERIFY(writeFile(QFile::decodeName(at + "/bottom"), "bottom\n"));
        if (!outside.isEmpty())
            QVERIFY(::symlink(QFile::encodeName(outside).constData(), (at + "/out").constData()) == 0);
    }

    // Every entry below top, by its path from top, its kind and its data.
    static QStringList snapshot(const QString& top)
    {
        QStringList found;
        QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info(entry);
            found.append(entry.mid(top.size()) + (info.isSymLink() ? " link" : info.isDir() ? " folder" : " file ") +
                         (info.isFile() && !info.isSymLink() ? readText(entry).trimmed() : QString()));
        }
        found.sort();
        return found;
    }

    // A shell line run with at most 64 descriptors open, as the pupil's tree would meet a low limit.
    static kit::ShellResult underLowLimit(const QString& line)
    {
        return kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "ulimit -n 64 && " + line + " 2>&1"});
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the helper's distribution runs as root");
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { m_dir.reset(); }

    void theItemGoesAsRmRemovesIt_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("copyAfter"); // delete then copy: the teacher's Kit takes the item's place
        QTest::addColumn<bool>("linkOut");   // a link at the bottom leads out of the item
        QTest::newRow("3 folders deep") << 3 << false << false;
        QTest::newRow("200 folders deep") << 200 << false << false;
        QTest::newRow("600 folders deep") << 600 << false << false;
        QTest::newRow("200 folders deep, a link out at the bottom") << 200 << false << true;
        QTest::newRow("200 folders deep, delete then copy") << 200 << true << false;
        QTest::newRow("600 folders deep, delete then copy, a link out") << 600 << true << true;
    }
    void theItemGoesAsRmRemovesIt()
    {
        QFETCH(int, depth);
        QFETCH(bool, copyAfter);
        QFETCH(bool, linkOut);
        const QString outside = path(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeFile(outside + "/keep.txt", "keep\n"));
        const QString pupil = QString::number(Pupil);
        const QString ours = path("helper/" + pupil + "/Documents");
        const QString theirs = path("system/" + pupil + "/Documents");
        makeItem(ours, depth, linkOut ? outside : QString());
        makeItem(theirs, depth, linkOut ? outside : QString());
        const QString source = path(QStringLiteral("src/Kit"));
        QVERIFY(QDir().mkpath(source + "/sub"));
        QVERIFY(writeFile(source + "/Welcome.txt", "new text\n"));

        QStringList args{"distribute", "--parent", path(QStringLiteral("helper")), "--sub", "/Documents/",
                         "--item",     "Kit",      "--remove"};
        if (copyAfter)
            args << "--copy" << source << "--cp" << "/bin/cp" << "--cp-option" << "-a";
        args << "--" << pupil;
        QString line = kit::shellQuote(helper());
        for (const QString& arg : args)
            line += ' ' + kit::shellQuote(arg);
        const kit::ShellResult helped = underLowLimit(line);
        QString plain = "/bin/rm -R " + kit::shellQuote(theirs + "/Kit");
        if (copyAfter)
            plain += " && /bin/cp -a " + kit::shellQuote(source) + ' ' + kit::shellQuote(theirs + '/');
        const kit::ShellResult system = underLowLimit(plain);

        QCOMPARE(system.exitCode, 0);
        QVERIFY2(helped.exitCode == system.exitCode, qPrintable(helped.output));
        QVERIFY2(!helped.output.contains(QLatin1String("cannot")), qPrintable(helped.output));
        QCOMPARE(snapshot(ours), snapshot(theirs));
        QCOMPARE(snapshot(ours).isEmpty(), !copyAfter);
        QCOMPARE(snapshot(outside), QStringList{"/keep.txt file keep"});
    }

    // The teacher's item however deep, copied into several pupils' folders under a low descriptor limit: every
    // folder's copy, made from the run's one copy, holds what cp -a makes in a twin folder, and the helper
    // succeeds where cp does.
    void aDeepItemIsCopiedAsCpCopiesIt_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("3 folders deep") << 3;
        QTest::newRow("200 folders deep") << 200;
        QTest::newRow("600 folders deep") << 600;
    }
    void aDeepItemIsCopiedAsCpCopiesIt()
    {
        QFETCH(int, depth);
        const QString source = path(QStringLiteral("src"));
        makeItem(source, depth, QString());
        QStringList pupils;
        for (int k = 0; k < 3; ++k) {
            pupils << QString::number(Pupil + k);
            QVERIFY(QDir().mkpath(path("helper/" + pupils.last() + "/Documents")));
            QVERIFY(QDir().mkpath(path("system/" + pupils.last() + "/Documents")));
        }
        QString line = kit::shellQuote(helper()) + " distribute --parent " +
                       kit::shellQuote(path(QStringLiteral("helper"))) + " --sub /Documents/ --item Kit --copy " +
                       kit::shellQuote(source + "/Kit") + " --cp /bin/cp --cp-option -a --";
        QString plain = "true";
        for (const QString& pupil : pupils) {
            line += ' ' + pupil;
            plain += " && /bin/cp -a " + kit::shellQuote(source + "/Kit") + ' ' +
                     kit::shellQuote(path("system/" + pupil + "/Documents/"));
        }
        const kit::ShellResult helped = underLowLimit(line);
        const kit::ShellResult system = underLowLimit(plain);
        QCOMPARE(system.exitCode, 0);
        QVERIFY2(helped.exitCode == 0, qPrintable(helped.output));
        for (const QString& pupil : pupils) {
            const QStringList ours = snapshot(path("helper/" + pupil + "/Documents"));
            QCOMPARE(ours.size(), depth + (depth + 9) / 10 + 2); // Kit, its folders, their files and the bottom one
            QCOMPARE(ours, snapshot(path("system/" + pupil + "/Documents")));
        }
    }

    // A folder deep in the item that cannot go (another file system is mounted on it): the helper names it, keeps on
    // with the rest and fails, as rm -R does; the same entries stay on both sides.
    void aFolderThatCannotGoIsNamed()
    {
        const QString pupil = QString::number(Pupil);
        QStringList mounted;
        const auto unmount = qScopeGuard([&] {
            for (const QString& point : mounted)
                ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
        });
        for (const char* side : {"helper", "system"}) {
            const QString documents = path(QLatin1String(side) + "/" + pupil + "/Documents");
            makeItem(documents, 120, QString());
            const QString point = documents + "/Kit" + QString("/d").repeated(60);
            if (::mount("none", QFile::encodeName(point).constData(), "tmpfs", 0, nullptr) != 0)
                QSKIP("no file system can be mounted here");
            mounted << point;
            QVERIFY(writeFile(point + "/inside", "inside\n"));
        }
        const kit::ShellResult helped = underLowLimit(
            kit::shellQuote(helper()) + " distribute --parent " + kit::shellQuote(path(QStringLiteral("helper"))) +
            " --sub /Documents/ --item Kit --remove -- " + pupil);
        const kit::ShellResult system =
            underLowLimit("/bin/rm -R " + kit::shellQuote(path("system/" + pupil + "/Documents/Kit")));
        QCOMPARE(system.exitCode, 1);
        QCOMPARE(helped.exitCode, system.exitCode);
        QCOMPARE(helped.output.count(QLatin1String(": cannot remove: Device or resource busy")), 1);
        QVERIFY2(helped.output.contains(mounted[0] + ": cannot remove: Device or resource busy"),
                 qPrintable(helped.output));
        QCOMPARE(snapshot(path("helper/" + pupil + "/Documents")), snapshot(path("system/" + pupil + "/Documents")));
    }

    // The item swapped for a link before the helper reaches it: the link goes, as rm -R takes a link it is named,
    // and the folder it leads to keeps everything.
    void anItemThatIsALinkGoesAsALink()
    {
        const QString outside = path(QStringLiteral("outside"));
        makeItem(outside, 40, QString());
        const QStringList before = snapshot(outside);
        const QString pupil = QString::number(Pupil);
        const QString documents = path("helper/" + pupil + "/Documents");
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(::symlink(QFile::encodeName(outside + "/Kit").constData(),
                          QFile::encodeName(documents + "/Kit").constData()) == 0);
        const kit::ShellResult helped = underLowLimit(
            kit::shellQuote(helper()) + " distribute --parent " + kit::shellQuote(path(QStringLiteral("helper"))) +
            " --sub /Documents/ --item Kit --remove -- " + pupil);
        QVERIFY2(helped.exitCode == 0, qPrintable(helped.output));
        QCOMPARE(snapshot(documents), QStringList());
        QCOMPARE(snapshot(outside), before);
    }
};

QTEST_GUILESS_MAIN(TestDeepRemoval)
#include "tst_deepremoval.moc"
