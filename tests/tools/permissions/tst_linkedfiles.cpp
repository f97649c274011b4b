#include "PermissionsTestSupport.h"

#include "FarRunSupport.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// A pupil (man) hard-links a teacher's file (games', mode 666) and one of root's (mode 666) into his own folder, where
// the system lets anybody link a file he may write. A Permissions run as root that gives the pupil's folder to him and sets its mode, through
// the helper in every form a run takes it, leaves the teacher's file as it is (owner, group, mode) and names it;
// everything else in the folder is changed as chown and chmod change it, the pupil's own file of two names and a
// teacher's file of one name (root put it there) among them.
class TestLinkedFiles : public QObject
{
    Q_OBJECT

    static constexpr uid_t Man = 54322;
    static constexpr uid_t Games = 54321;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_users;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    void put(const QString& file, uid_t owner, mode_t mode)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("text\n") == 5);
        f.close();
        QCOMPARE(::chown(bytes(file).constData(), owner, owner), 0);
        QCOMPARE(::chmod(bytes(file).constData(), mode), 0);
    }

    // Users/man/Documents holds teacher.txt, the teacher's staff/notes.txt linked in; own.txt, the pupil's file that
    // Users/man/own-too.txt names as well; and single.txt, a teacher's file of one name. Users/man/root.txt is root's
    // staff/root.txt linked in.
    void makeTree()
    {
        for (const char* folder : {"Users/man/Documents", "staff"}) {
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
        }
        for (const char* folder : {"Users/man", "Users/man/Documents"}) {
            QCOMPARE(::chown(bytes(path(QString::fromLatin1(folder))).constData(), Man, Man), 0);
            QCOMPARE(::chmod(bytes(path(QString::fromLatin1(folder))).constData(), 0755), 0);
        }
        QCOMPARE(::chown(bytes(path(QStringLiteral("staff"))).constData(), Games, Games), 0);
        put(path(QStringLiteral("staff/notes.txt")), Games, 0666);
        put(path(QStringLiteral("Users/man/Documents/own.txt")), Man, 0644);
        put(path(QStringLiteral("Users/man/Documents/single.txt")), Games, 0644);
        put(path(QStringLiteral("staff/root.txt")), 0, 0666);
        QCOMPARE(::link(bytes(path(QStringLiteral("staff/notes.txt"))).constData(),
                        bytes(path(QStringLiteral("Users/man/Documents/teacher.txt"))).constData()),
                 0);
        QCOMPARE(::link(bytes(path(QStringLiteral("staff/root.txt"))).constData(),
                        bytes(path(QStringLiteral("Users/man/root.txt"))).constData()),
                 0);
        QCOMPARE(::link(bytes(path(QStringLiteral("Users/man/Documents/own.txt"))).constData(),
                        bytes(path(QStringLiteral("Users/man/own-too.txt"))).constData()),
                 0);
    }

    QString node(const QString& relative) const
    {
        struct stat st = {};
        ::lstat(bytes(path(relative)).constData(), &st);
        return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
    }

    // Runs the line in one form; its output.
    QString runLine(const QString& form, const BPermissionLine& line)
    {
        if (form == QLatin1String("one helper serves the run")) {
            QStringList served;
            appendLineCommands(served, line, QString(), QString(), QString(), nullptr, helper(), true);
            return kit::runProgram(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), helper() + " serve --token 0a1b <<'KAV_END'\n" +
                                                              served.join(QLatin1Char('\n')) + "\nexit\nKAV_END\n"})
                .output;
        }
        if (form == QLatin1String("one helper a step")) {
            QStringList steps;
            appendLineCommands(steps, line, QString(), QString(), QString(), nullptr, helper());
            QString output;
            for (const QString& step : std::as_const(steps))
                output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step}).output;
            return output;
        }
        if (form == QLatin1String("the exported script")) {
            BPermissionSet set;
            set.bpLine = {line};
            const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/sh"), {}, permissionScript(set).toUtf8());
            return run.output + QStringLiteral("exit %1\n").arg(run.exitCode);
        }
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        permissionstest::FarRun far;
        far.set.bpLine = {line};
        far.start();
        if (!QTest::qWaitFor([&] { return !far.run.isRunning(); }, 60000))
            return QStringLiteral("the run did not end");
        qunsetenv("TMPDIR");
        return far.log + (far.log.contains(QLatin1String("kav-safeop was sent to 10.9.9.9"))
                              ? QString()
                              : QStringLiteral("\nno helper was sent"));
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("files of two accounts need root");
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

    void anotherAccountsLinkedFileIsSpared_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("line");   // "owner|group|chown options|chmod words", the path put in front
        QTest::addColumn<QString>("own");    // the pupil's own file of two names afterwards
        QTest::addColumn<QString>("single"); // the teacher's file of one name afterwards
        QTest::addColumn<QStringList>("said");
        const QString owner = QStringLiteral(": not given to the user: another owner's file that has other names too "
                                             "(a hard link), which root gives to no user");
        const QString group = QStringLiteral(": not given to the group: a file that has other names too (a hard "
                                             "link), which root gives to no group");
        const QString mode = QStringLiteral(": mode not changed: another owner's file that has other names too (a "
                                            "hard link), which root changes for no user");
        const QString man = QString::number(Man);
        for (const char* form : {"one helper serves the run", "one helper a step", "the exported script", "over ssh"}) {
            const QString f = QString::fromLatin1(form);
            QTest::addRow("%s, owner and mode", form)
                << f << man + "||-R|-R 700" << QStringLiteral("54322:54322 700") << QStringLiteral("54322:54321 700")
                << QStringList{owner, mode};
            QTest::addRow("%s, mode alone", form) << f << QStringLiteral("|||-R go-rwx")
                                                  << QStringLiteral("54322:54322 600")
                                                  << QStringLiteral("54321:54321 600") << QStringList{mode};
            QTest::addRow("%s, owner alone", form)
                << f << man + "||-R|" << QStringLiteral("54322:54322 644") << QStringLiteral("54322:54321 644")
                << QStringList{owner};
            QTest::addRow("%s, group alone", form)
                << f << "|" + man + "|-R|" << QStringLiteral("54322:54322 644") << QStringLiteral("54321:54322 644")
                << QStringList{group};
        }
    }
    void anotherAccountsLinkedFileIsSpared()
    {
        QFETCH(QString, form);
        QFETCH(QString, line);
        QFETCH(QString, own);
        QFETCH(QString, single);
        QFETCH(QStringList, said);
        makeTree();
        const QString output = runLine(form, permissionstest::line(m_users + "/man|" + line));

        QCOMPARE(node(QStringLiteral("staff/notes.txt")), QStringLiteral("54321:54321 666"));
        QCOMPARE(node(QStringLiteral("staff/root.txt")), QStringLiteral("0:0 666"));
        QCOMPARE(node(QStringLiteral("Users/man/Documents/own.txt")), own);
        QCOMPARE(node(QStringLiteral("Users/man/Documents/single.txt")), single);
        for (const QString& words : said) {
            QVERIFY2(output.contains(m_users + "/man/Documents/teacher.txt" + words), qPrintable(output));
            QVERIFY2(output.contains(m_users + "/man/root.txt" + words), qPrintable(output));
        }
        QVERIFY2(!output.contains(QLatin1String("own.txt")) && !output.contains(QLatin1String("single.txt")),
                 qPrintable(output));
        if (form == QLatin1String("the exported script"))
            QVERIFY2(output.endsWith(QLatin1String("exit 1\n")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("no helper was sent")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestLinkedFiles)
#include "tst_linkedfiles.moc"
