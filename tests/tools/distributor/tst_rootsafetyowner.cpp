#include "tools/distributor/DistScript.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include "RootSafetySupport.h"
#include "TestData.h"
#include "support/ForkedChild.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Root's owner step and walks in a pupil's folder against a pupil who swaps the item, or a folder or file in it,
// for a link to a system folder or a hard link he holds to a system file, held at the step's gate and racing: the
// system's files keep their owners and modes. On this computer only.
class TestRootSafetyOwner : public QObject, private RootSafetyFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }

    void cleanup() { tearDown(); }

    // The distribution's owner step held once the copy is placed, before the owner is given, while the pupil swaps
    // the item, or a folder or file in it, for a link to a system folder or a hard link he holds to a system file:
    // the system's files keep their owners, and the copy root made is the pupil's wherever he moved it. Where the
    // copy merged into the pupil's own item, which the step walks in his folder, the hard link is left alone and
    // named, and the folder is not served whole.
    void ownerStepNeverGivesARootFileAway_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("pupilsOwn");  // the pupil's Kit stays, the copy merged into it
        QTest::addColumn<QString>("swapped"); // below Documents
        QTest::addColumn<bool>("hardLink");   // else a link to the system folder
        QTest::newRow("the item for a hard link") << "Welcome.txt" << false << "Welcome.txt" << true;
        QTest::newRow("the item for a link") << "Kit" << false << "Kit" << false;
        QTest::newRow("a folder in the item for a hard link") << "Kit" << false << "Kit/sub" << true;
        QTest::newRow("a folder in the item for a link") << "Kit" << false << "Kit/sub" << false;
        QTest::newRow("a file in the item for a hard link") << "Kit" << false << "Kit/passwd" << true;
        QTest::newRow("a file in the pupil's own item for a hard link") << "Kit" << true << "Kit/old.txt" << true;
        QTest::newRow("a file in the pupil's own item for a link") << "Kit" << true << "Kit/old.txt" << false;
    }
    void ownerStepNeverGivesARootFileAway()
    {
        QFETCH(QString, item);
        QFETCH(bool, pupilsOwn);
        QFETCH(QString, swapped);
        QFETCH(bool, hardLink);
        QVERIFY(writeFile(path(QStringLiteral("src/Welcome.txt")), "welcome\n"));
        if (!pupilsOwn)
            QVERIFY(QDir(m_pupil + "/Documents/Kit").removeRecursively());
        // The hard link lies in the pupil's home, where root put it (the system lets a pupil link only what he may
        // read and write).
        const QString held = m_pupil + "/.held";
        QCOMPARE(::link(QFile::encodeName(m_system + "/Kit/passwd").constData(), QFile::encodeName(held).constData()),
                 0);
        const QStringList before = snapshot();
        const QString gate = makeGate();
        qputenv("KAV_SAFEOP_GATE", ("owner:" + gate).toLocal8Bit());
        QProcess script;
        script.start(QStringLiteral("/bin/bash"),
                     {QStringLiteral("-c"), distributortool::distributionScript(distribution(0, item))});
        QVERIFY(arrived(gate));
        const QString documents = m_pupil + "/Documents/";
        QVERIFY(QFile::rename(documents + swapped, documents + swapped + ".real"));
        if (hardLink)
            QVERIFY(QFile::rename(held, documents + swapped));
        else
            QVERIFY(QFile::link(m_system + "/Kit", documents + swapped));
        release(gate);
        QVERIFY(script.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(script.readAllStandardOutput());
        QCOMPARE(snapshot(), before);
        const bool spared = pupilsOwn && hardLink;
        QVERIFY2(output.endsWith(spared ? QLatin1String("---Failed--- t0k\n") : QLatin1String("---Finished--- t0k\n")),
                 qPrintable(output));
        if (spared)
            QVERIFY2(output.contains("\nKit/old.txt: not given to the user: another owner's file that has other names "
                                     "too (a hard link), which root gives to no user\n"),
                     qPrintable(output));
        QCOMPARE(QFileInfo(documents + swapped + ".real").ownerId(), 54321u);
        QCOMPARE(QFileInfo(documents + item).ownerId(), swapped == item ? 0u : 54321u);
    }

    // A pupil who swaps the item, a folder in it and a file in it for hard links he holds to a system file, and back,
    // as fast as he can, while root runs rounds of distributions that give the item to him: the system's files keep
    // their owners.
    void racingPupilNeverGetsARootFile()
    {
        constexpr int kRounds = 300;
        const QDeadlineTimer budget(std::chrono::seconds(30));
        QVERIFY(writeFile(path(QStringLiteral("src/Welcome.txt")), "welcome\n"));
        QVERIFY(QDir(m_pupil + "/Documents/Kit").removeRecursively());
        const QStringList before = snapshot();
        const QByteArray documents = QFile::encodeName(m_pupil + "/Documents");
        const QByteArray system = QFile::encodeName(m_system + "/Kit/passwd");
        m_racer = std::make_unique<ForkedChild>();
        if (m_racer->inChild()) {
            if (chdir(documents.constData()) != 0)
                _exit(1);
            for (;;) {
                for (const char* entry : {"Welcome.txt", "Kit/sub", "Kit/passwd"}) {
                    const std::string name(entry);
                    link(system.constData(), (name + ".held").c_str());
                    rename(entry, (name + ".real").c_str());
                    rename((name + ".held").c_str(), entry);
                    rename(entry, (name + ".held").c_str());
                    rename((name + ".real").c_str(), entry);
                }
            }
        }
        QVERIFY(m_racer->started());
        int round = 0;
        for (; round < kRounds && !budget.hasExpired(); ++round) {
            const QString item = round % 2 ? QStringLiteral("Kit") : QStringLiteral("Welcome.txt");
            const QString script = distributortool::distributionScript(distribution(round % 3 ? 1 : 0, item));
            kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
        }
        stopRacer();
        qInfo("%d rounds while the pupil raced", round);
        QCOMPARE(snapshot(), before);
    }

    // The helper's own chown -R and chmod -R, held at the moment their walk has looked at the pupil's old.txt and is
    // about to change it: the file goes aside and a hard link the pupil holds to the system's passwd takes its
    // place. The system's file keeps its owner and mode, and the step fails, naming old.txt, instead of passing.
    void walkNeverChangesAHardLinkSwappedIn_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("served");
        QTest::newRow("chown -R through the helper") << "chown" << false;
        QTest::newRow("chmod -R through the helper") << "chmod" << false;
        QTest::newRow("the served chown -R") << "chown" << true;
        QTest::newRow("the served chmod -R") << "chmod" << true;
    }
    void walkNeverChangesAHardLinkSwappedIn()
    {
        QFETCH(QString, tool);
        QFETCH(bool, served);
        const bool chown = tool == QLatin1String("chown");
        // The hard link lies in the pupil's home, outside the folder the line walks (the system lets a pupil link
        // only what he may read and write: root put it there).
        const QString held = m_pupil + "/.held";
        QCOMPARE(::link(QFile::encodeName(m_system + "/Kit/passwd").constData(), QFile::encodeName(held).constData()), 0);
        const QStringList before = snapshot();
        const QString gate = makeGate();
        qputenv("KAV_SAFEOP_GATE", ((chown ? "owners:" : "walk:") + gate).toLocal8Bit());
        BPermissionLine line;
        line.path = m_users + QStringLiteral("/<username>/Documents/Kit");
        line.owner = QStringLiteral("<username>");
        line.chownArgs = QStringLiteral("-R");
        line.chmodArgs = QStringLiteral("-R 777");
        QStringList steps;
        permissionstool::appendLineCommands(steps, line, QString(), QStringLiteral("54321\r"), QString(), nullptr,
                                            helper(), served);
        QCOMPARE(steps.size(), 2);
        const QString step = steps.at(chown ? 0 : 1);
        QProcess run;
        run.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), served ? servedRun({step}) : step});
        QVERIFY(arrived(gate));
        const QString kit = m_pupil + "/Documents/Kit/";
        QVERIFY(QFile::rename(kit + "old.txt", kit + "old.txt.real"));
        QVERIFY(QFile::rename(held, kit + "old.txt"));
        release(gate);
        QVERIFY(run.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(run.readAllStandardOutput());
        QCOMPARE(snapshot(), before);
        const QFileInfo swappedIn(kit + "old.txt");
        QCOMPARE(swappedIn.ownerId(), 0u);
        QCOMPARE(int(swappedIn.permissions() & QFileDevice::WriteOther), 0);
        QVERIFY2(permissionstool::isFailure(output) || run.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(kit + "old.txt"), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestRootSafetyOwner)
#include "tst_rootsafetyowner.moc"
