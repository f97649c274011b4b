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
        // Where the helper is not at the path the program knows, the script and the run over ssh take the shell form.
        if (form.endsWith(QLatin1String("no helper there")))
            kit::places::setToolOverride(QStringLiteral("kav-safeop"), path(QStringLiteral("moved/kav-safeop")));
        if (form == QLatin1String("the shell form")) {
            QStringList steps;
            appendLineCommands(steps, line, QString(), QString(), QString(), nullptr);
            QString output;
            int failed = 0;
            for (const QString& step : std::as_const(steps)) {
                const kit::ShellResult run = kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step});
                output += run.output;
                failed += run.exitCode != 0 ? 1 : 0;
            }
            return output + QStringLiteral("failed steps %1\n").arg(failed);
        }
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
        if (form.startsWith(QLatin1String("the exported script"))) {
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

    // Every form a run takes, the helper's and the shell's.
    static QStringList forms()
    {
        return {QStringLiteral("one helper serves the run"), QStringLiteral("one helper a step"),
                QStringLiteral("the exported script"), QStringLiteral("over ssh"),
                QStringLiteral("the exported script, no helper there"), QStringLiteral("over ssh, no helper there"),
                QStringLiteral("the shell form")};
    }

    // What the form says of a run that left an entry as it was: the script's exit status is 1, the shell form's
    // step failed; the script says which form it took; over ssh the helper was sent or the shell form was taken.
    static void verifyFailedAndForm(const QString& form, const QString& output)
    {
        if (form.startsWith(QLatin1String("the exported script")))
            QVERIFY2(output.endsWith(QLatin1String("exit 1\n")), qPrintable(output));
        if (form == QLatin1String("the shell form"))
            QVERIFY2(!output.endsWith(QLatin1String("failed steps 0\n")), qPrintable(output));
        QCOMPARE(output.contains(QLatin1String("kav-safeop is not installed at ")) &&
                     output.contains(QLatin1String(": the steps take the shell form")),
                 form == QLatin1String("the exported script, no helper there"));
        if (form.startsWith(QLatin1String("over ssh")))
            QVERIFY2(output.contains(QLatin1String("no helper was sent")) ==
                         form.endsWith(QLatin1String("no helper there")),
                     qPrintable(output));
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
        // In the pupil's folder, root's file is another owner's too.
        const QString owner = QStringLiteral(": not given to the user: another owner's file that has other names too "
                                             "(a hard link), which root gives to no user");
        const QString group = QStringLiteral(": not given to the group: a file that has other names too (a hard "
                                             "link), which root gives to no group");
        const QString mode = QStringLiteral(": mode not changed: another owner's file that has other names too (a "
                                            "hard link), which root changes for no user");
        const QString man = QString::number(Man);
        for (const QString& f : forms()) {
            const QByteArray form = f.toUtf8();
            QTest::addRow("%s, owner and mode", form.constData())
                << f << man + "||-R|-R 700" << QStringLiteral("54322:54322 700") << QStringLiteral("54322:54321 700")
                << QStringList{owner, mode};
            QTest::addRow("%s, mode alone", form.constData())
                << f << QStringLiteral("|||-R go-rwx") << QStringLiteral("54322:54322 600")
                << QStringLiteral("54321:54321 600") << QStringList{mode};
            QTest::addRow("%s, owner alone", form.constData())
                << f << man + "||-R|" << QStringLiteral("54322:54322 644") << QStringLiteral("54322:54321 644")
                << QStringList{owner};
            QTest::addRow("%s, group alone", form.constData())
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
        verifyFailedAndForm(form, output);
    }

    // A folder root owns (as /Users/Shared is) holds root's own private file under a second name, and a teacher's
    // file linked in: the built-in line that gives the folder to root and sets it 777 leaves both as they are and
    // names them, in every form; root's file of one name there and the teacher's own folder in it are changed.
    void rootsOwnLinkedFileIsSparedInRootsFolder_data()
    {
        QTest::addColumn<QString>("form");
        for (const QString& f : forms())
            QTest::newRow(f.toUtf8().constData()) << f;
    }
    void rootsOwnLinkedFileIsSparedInRootsFolder()
    {
        QFETCH(QString, form);
        QVERIFY(QDir().mkpath(path(QStringLiteral("Shared/games"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("staff"))));
        QCOMPARE(::chmod(bytes(path(QStringLiteral("Shared"))).constData(), 0755), 0);
        QCOMPARE(::chown(bytes(path(QStringLiteral("Shared/games"))).constData(), Games, Games), 0);
        put(path(QStringLiteral("staff/private.txt")), 0, 0600);
        put(path(QStringLiteral("staff/notes.txt")), Games, 0644);
        put(path(QStringLiteral("Shared/single.txt")), 0, 0600);
        QCOMPARE(::link(bytes(path(QStringLiteral("staff/private.txt"))).constData(),
                        bytes(path(QStringLiteral("Shared/private.txt"))).constData()),
                 0);
        QCOMPARE(::link(bytes(path(QStringLiteral("staff/notes.txt"))).constData(),
                        bytes(path(QStringLiteral("Shared/notes.txt"))).constData()),
                 0);
        const QString output =
            runLine(form, permissionstest::line(path(QStringLiteral("Shared")) + "|root|root|-R|-R 777"));

        QCOMPARE(node(QStringLiteral("staff/private.txt")), QStringLiteral("0:0 600"));
        QCOMPARE(node(QStringLiteral("staff/notes.txt")), QStringLiteral("54321:54321 644"));
        QCOMPARE(node(QStringLiteral("Shared/single.txt")), QStringLiteral("0:0 777"));
        QCOMPARE(node(QStringLiteral("Shared/games")), QStringLiteral("0:0 777"));
        for (const char* words : {": not given to the user: root's own file", ": mode not changed: root's own file"})
            QVERIFY2(output.contains(path(QStringLiteral("Shared/private.txt")) + QLatin1String(words)),
                     qPrintable(output));
        for (const char* words :
             {": not given to the user: another owner's file", ": mode not changed: another owner's file"})
            QVERIFY2(output.contains(path(QStringLiteral("Shared/notes.txt")) + QLatin1String(words)),
                     qPrintable(output));
        verifyFailedAndForm(form, output);
    }
};

QTEST_GUILESS_MAIN(TestLinkedFiles)
#include "tst_linkedfiles.moc"
