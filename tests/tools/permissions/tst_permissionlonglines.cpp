#include "PermissionsTestSupport.h"

#include "FarRunSupport.h"
#include "kit/Places.h"
#include "tools/permissions/PermissionCommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// A run on this computer through the real helper on a real pseudo-terminal, over more users' folders than a line of a
// terminal holds steps for: once the helper has said that it reads long lines whole, the run types as many steps a
// line as the failures it may still meet allow, far past the 4,095 characters a terminal gathers; every folder is
// changed, and every one the helper could not reach (a link put at its name) is named in Details under its own step.
class TestPermissionLongLines : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the steps give folders to root");
        m_dir = std::make_unique<QTemporaryDir>();
        QCOMPARE(::chmod(bytes(m_dir->path()).constData(), 0755), 0);
        kit::places::clearOverrides();
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
    }
    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    void aRunTypesLongLinesOnceTheHelperReadsThem_data()
    {
        QTest::addColumn<bool>("onlyErrors");
        QTest::newRow("Only Log Errors") << true;
        QTest::newRow("Details with every step") << false;
    }
    void aRunTypesLongLinesOnceTheHelperReadsThem()
    {
        QFETCH(bool, onlyErrors);
        // 150 users' folders, and three names where a user has put a link to root's own folder.
        const QString users = path(QStringLiteral("Users"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("private"))));
        QCOMPARE(::chmod(bytes(path(QStringLiteral("private"))).constData(), 0700), 0);
        QStringList names;
        QStringList linked{QStringLiteral("pupil-0007"), QStringLiteral("pupil-0071"), QStringLiteral("pupil-0140")};
        for (int i = 0; i < 150; ++i) {
            const QString name = QStringLiteral("pupil-%1").arg(i, 4, 10, QLatin1Char('0'));
            names.append(name);
            if (linked.contains(name)) {
                QCOMPARE(::symlink(bytes(path(QStringLiteral("private"))).constData(),
                                   bytes(users + QLatin1Char('/') + name).constData()),
                         0);
            } else {
                QVERIFY(QDir().mkpath(users + QLatin1Char('/') + name));
                QCOMPARE(::chmod(bytes(users + QLatin1Char('/') + name).constData(), 0755), 0);
            }
        }

        permissionstest::FarRun far;
        far.run.link.user = [] { return QStringLiteral("admin"); };
        far.run.link.address = [] { return QStringLiteral("10.0.0.5"); };
        far.run.link.onlyLogErrors = [=] { return onlyErrors; };
        QString failures;
        far.run.link.appendDetails = [&](const QString& text, bool failure) {
            far.log += text;
            if (failure)
                failures += text;
        };
        QStringList lines;
        far.run.link.writeLine = [&](const QString& line) {
            lines.append(line);
            return far.terminal.writeLine(line);
        };
        far.set.bpLine = {permissionstest::line(users + "/<username>|root|root||711")};
        far.start();
        QVERIFY(QTest::qWaitFor([&] { return !far.run.isRunning(); }, 120000));

        for (const QString& name : std::as_const(names)) {
            if (!linked.contains(name))
                QCOMPARE(permissionstest::modeOf(users + QLatin1Char('/') + name), 0711);
        }
        QCOMPARE(permissionstest::modeOf(path(QStringLiteral("private"))), 0700);
        QCOMPARE(far.alerts, QStringList{QStringLiteral("Not everything was changed.")});
        // Each folder's two steps (owner, mode) but those the helper refused: a line of far more steps than a
        // terminal's line holds, and no more than the 100 failures in a row that would stop the run.
        qsizetype longest = 0;
        for (const QString& line : std::as_const(lines)) {
            QVERIFY(line.count(QStringLiteral(" ; --token ")) < 100);
            longest = std::max(longest, line.toUtf8().size());
        }
        QVERIFY2(longest > 4096, qPrintable(QString::number(longest)));
        // Every refused folder named in Details, under its own steps, each as the administrator would type it.
        for (const QString& name : std::as_const(linked)) {
            const QString shown = users + QLatin1Char('/') + name;
            QVERIFY2(failures.contains(shown + ": not changed, a symbolic link is on its way"), qPrintable(far.log));
            const qsizetype chownAt = far.log.indexOf("chown 'root':'root' '" + shown + "'\r");
            const qsizetype chmodAt = far.log.indexOf("chmod 711 '" + shown + "'\r");
            QVERIFY2(chownAt >= 0 && chmodAt > chownAt, qPrintable(far.log));
        }
        QCOMPARE(failures.count(QStringLiteral("a symbolic link is on its way")), qsizetype(2 * linked.size()));
        // With every step logged, each folder's steps show once, in order.
        if (!onlyErrors) {
            qsizetype at = 0;
            for (const QString& name : std::as_const(names)) {
                at = far.log.indexOf("chmod 711 '" + users + QLatin1Char('/') + name + "'\r", at);
                QVERIFY2(at >= 0, qPrintable(name));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPermissionLongLines)
#include "tst_permissionlonglines.moc"
