#include "PermissionsTestSupport.h"

#include "FarRunSupport.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// Lines whose paths run through a user's folder, where that user made "Public" a link to another user's folder
// and "Sites" a link to a folder outside the users' folders: root's steps anchor where no user can change anything
// and never follow those links, in every form a run takes: one helper serving the run's steps, one helper a step,
// the exported script, the run over ssh, and the shell form a run over ssh takes where no helper can be sent there.
// On the same tree without the links, the same lines change what they
// name.
class TestUserLinks : public QObject
{
    Q_OBJECT

    static constexpr uid_t Man = 54322;
    static constexpr uid_t Games = 54321;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_users;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // The users' folders, owned by their users; with links, man's Public and Sites are links man made.
    void makeTree(bool links)
    {
        for (const char* folder : {"Users/games/Public/Drop Box", "outside/sub"})
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
        if (links) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("Users/man"))));
            QVERIFY(QFile::link(QStringLiteral("../games/Public"), path(QStringLiteral("Users/man/Public"))));
            QVERIFY(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("Users/man/Sites"))));
        } else {
            QVERIFY(QDir().mkpath(path(QStringLiteral("Users/man/Public/Drop Box"))));
            QVERIFY(QDir().mkpath(path(QStringLiteral("Users/man/Sites/sub"))));
        }
        QDirIterator it(m_users, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const uid_t owner = entry.mid(m_users.size()).startsWith(QLatin1String("/man")) ? Man : Games;
            QVERIFY(::lchown(QFile::encodeName(entry).constData(), owner, owner) == 0);
            if (!QFileInfo(entry).isSymLink())
                QVERIFY(::chmod(QFile::encodeName(entry).constData(), 0700) == 0);
        }
        for (const char* folder : {"outside", "outside/sub"})
            QVERIFY(::chmod(QFile::encodeName(path(QString::fromLatin1(folder))).constData(), 0700) == 0);
    }

    QList<BPermissionLine> lines() const
    {
        const QString owner = QString::number(Man);
        return {permissionstest::line(m_users + "/man/Public/Drop Box|" + owner + "||-R|-R 733"),
                permissionstest::line(m_users + "/man/Sites/sub|" + owner + "||-R|-R 777")};
    }

    // Every entry below the test's folder, links themselves, with its owner and mode.
    QStringList snapshot() const
    {
        QStringList entries;
        QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st = {};
            ::lstat(QFile::encodeName(entry).constData(), &st);
            entries.append(QStringLiteral("%1 %2:%3 %4")
                               .arg(entry.mid(m_dir->path().size()))
                               .arg(st.st_uid)
                               .arg(st.st_gid)
                               .arg(st.st_mode & 07777, 0, 8));
        }
        entries.sort();
        return entries;
    }

    // Runs the lines in one form; its output.
    QString runLines(const QString& form)
    {
        QString output;
        if (form == QLatin1String("one helper serves the run")) {
            QStringList served;
            for (const BPermissionLine& line : lines())
                appendLineCommands(served, line, QString(), QString(), QString(), nullptr, helper(), true);
            output = kit::runProgram(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), helper() + " serve --token 0a1b <<'KAV_END'\n" +
                                                                served.join(QLatin1Char('\n')) + "\nexit\nKAV_END\n"})
                         .output;
        } else if (form == QLatin1String("one helper a step")) {
            QStringList steps;
            for (const BPermissionLine& line : lines())
                appendLineCommands(steps, line, QString(), QString(), QString(), nullptr, helper());
            for (const QString& step : std::as_const(steps))
                output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step}).output;
        } else if (form == QLatin1String("the shell form")) {
            QStringList steps;
            for (const BPermissionLine& line : lines())
                appendLineCommands(steps, line, QString(), QString(), QString(), nullptr);
            for (const QString& step : std::as_const(steps))
                output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step}).output;
        } else if (form.startsWith(QLatin1String("the exported script"))) {
            // Without the helper where the script names it, the script takes the shell form.
            if (form.endsWith(QLatin1String("no helper there")))
                kit::places::setToolOverride(QStringLiteral("kav-safeop"), path(QStringLiteral("moved/kav-safeop")));
            BPermissionSet set;
            set.bpLine = lines();
            const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/sh"), {}, permissionScript(set).toUtf8());
            output = run.output + QStringLiteral("exit %1\n").arg(run.exitCode);
        } else {
            qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
            permissionstest::FarRun far;
            far.set.bpLine = lines();
            far.start();
            if (!QTest::qWaitFor([&] { return !far.run.isRunning(); }, 60000))
                return QStringLiteral("the run did not end");
            qunsetenv("TMPDIR");
            output = far.log;
            if (!far.log.contains(QLatin1String("kav-safeop was sent to 10.9.9.9")))
                output += QStringLiteral("\nno helper was sent");
        }
        return output;
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("users' folders of other owners need root");
        m_dir = std::make_unique<QTemporaryDir>();
        m_users = path(QStringLiteral("Users"));
        kit::places::clearOverrides();
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), helper());
    }
    void cleanup()
    {
        kit::places::clearOverrides();
        qunsetenv("TMPDIR");
        m_dir.reset();
    }

    void forms_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form :
             {"one helper serves the run", "one helper a step", "the exported script",
              "the exported script, no helper there", "over ssh", "the shell form"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void nothingBehindAUsersLinkChanges_data() { forms_data(); }
    void nothingBehindAUsersLinkChanges()
    {
        QFETCH(QString, form);
        makeTree(true);
        const QStringList before = snapshot();
        const QString output = runLines(form);
        QCOMPARE(snapshot(), before);
        // The helper quotes a path it refuses as the tools quote a leading name; the shell form echoes it as it is.
        for (const char* refused : {"/man/Public/Drop Box", "/man/Sites/sub"})
            QCOMPARE(output.count(QRegularExpression(
                         QRegularExpression::escape(m_users + QLatin1String(refused)) +
                         QLatin1String("'?: not changed, a symbolic link is on its way or it is no folder or "
                                       "file: Operation not permitted"))),
                     2);
        if (form.startsWith(QLatin1String("the exported script")))
            QVERIFY2(output.endsWith(QLatin1String("exit 1\n")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("no helper was sent")), qPrintable(output));
    }

    void theSameLinesChangeRealFolders_data() { forms_data(); }
    void theSameLinesChangeRealFolders()
    {
        QFETCH(QString, form);
        makeTree(false);
        const QString output = runLines(form);
        QVERIFY2(!isFailure(output), qPrintable(output));
        const auto node = [&](const char* relative) {
            struct stat st = {};
            ::lstat(QFile::encodeName(m_users + QLatin1String(relative)).constData(), &st);
            return QStringLiteral("%1 %2").arg(st.st_uid).arg(st.st_mode & 07777, 0, 8);
        };
        QCOMPARE(node("/man/Public/Drop Box"), QStringLiteral("%1 733").arg(Man));
        QCOMPARE(node("/man/Sites/sub"), QStringLiteral("%1 777").arg(Man));
        QCOMPARE(node("/games/Public/Drop Box"), QStringLiteral("%1 700").arg(Games));
        if (form.startsWith(QLatin1String("the exported script")))
            QVERIFY2(output.endsWith(QLatin1String("exit 0\n")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestUserLinks)
#include "tst_userlinks.moc"
