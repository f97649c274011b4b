/*
 * Builds two shell scripts from one loop over mode texts, start modes and entry kinds, runs one
 * with the system's chmod and one with the helper, and compares the results case by case. Both
 * sides get twin entries of the same name in separate folders, so neither run disturbs the other.
 * The case number ties everything together: it names the entry, marks the output and indexes the
 * description used in a warning. A case matches only if the mode left on disk, the printed lines
 * and the exit status all agree.
 */
#include "kit/Shell.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The helper's chmod against the system's, on real files as the test's own user: every mode text of a table (valid
// ones of each form, the forms chmod reads as options, and texts chmod refuses) on files and folders of many start
// modes, under several umasks. The modes afterwards, what each says and its exit status must be chmod's own.
class TestSafeopModes : public QObject
{
    Q_OBJECT

    static QStringList modeTexts()
    {
        // These go into the shell scripts unquoted, so "-w -x" arrives as two words and "-- -w" as
        // an end-of-options mark and a mode. An entry holding characters the shell acts on would
        // be changed before either tool saw it.
        return {"700",        "0755",         "00755",   "000755",   "2755",      "02755",       "4755",
                "1777",       "7777",         "07777",   "17777",    "8",         "u+x",         "go-w",
                "a=r",        "u=rwx,go=rx",  "a+X",     "+X",       "=X",        "o+t",         "+t",
                "g+s",        "+s",           "u-s",     "=s",       "=r",        "=rwx",        "=",
                "+w",         "=rw,+x",       "g=u",     "o=g",      "u=o",       "go=u-w",      "u=g+x",
                "u+rw-x,g=o", "ug+rwX,o-rwx", "a=",      "u=,g=,o=", "+644",      "=755",        "-7",
                "u+7",        "u=rwx,",       ",",       "x",        "u",         "ugoa+rwxXst", "a-rwxXst",
                "+rwx,-w",    "=w,+X",        "a+r,u-r", "g-s",      "o=t",       "u=s",         "g=s,o=t",
                "=t",         "-- -w",        "-w",      "-x",       "-rwx",      "-w -x",       "-s",
                "-X",         "-R =rw",       "-Rw",     "-q 700",   "--rec 700", "--ver 700",   "--verbose=1 700"};
    }

private slots:
    void theHelpersModesAreChmodsUnderEveryUmask_data()
    {
        // The umask matters to symbolic texts that name no user class: "+w" on mode 0 gives 0200
        // under umask 022, but 0220 under 002.
        QTest::addColumn<int>("mask");
        for (const int mask : {022, 077, 002})
            QTest::newRow(qPrintable(QStringLiteral("umask %1").arg(mask, 3, 8, QLatin1Char('0')))) << mask;
    }
    void theHelpersModesAreChmodsUnderEveryUmask()
    {
        QFETCH(int, mask);
        QTemporaryDir dir;
        const QString top = dir.path();
        QVERIFY(QDir().mkpath(top + "/chmod") && QDir().mkpath(top + "/helper"));
        const QList<int> starts{0, 0644, 0755, 0777, 01777, 02755, 04755, 06711, 0700, 0022};
        // One script for each side runs every case, each marked with its number and followed by its exit status.
        QString chmodScript = QStringLiteral("umask %1\n").arg(mask, 0, 8);
        // Copied while it holds only the umask line, so both sides start under the same mask.
        QString helperScript = chmodScript;
        QStringList cases;
        int n = 0;
        for (const QString& mode : modeTexts()) {
            for (const int start : starts) {
                for (const bool folder : {false, true}) {
                    // With ten start modes and two kinds, each text takes twenty numbers: "0755"
                    // on a folder of mode 0755 is 20 + 2 * 2 + 1, so e25.
                    const QString name = QStringLiteral("e%1").arg(n);
                    for (const QString& side : {QStringLiteral("chmod"), QStringLiteral("helper")}) {
                        const QString path = top + "/" + side + "/" + name;
                        if (folder)
                            QVERIFY(QDir().mkdir(path));
                        else
                            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
                        // Set after creation, since the test process's own umask would cut bits
                        // from a mode given at creation.
                        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(start)), 0);
                    }
                    const QString mark = QStringLiteral("echo @%1\n").arg(n);
                    chmodScript += mark + "/bin/chmod " + mode + " " + kit::shellQuote(top + "/chmod/" + name) +
                                   " 2>&1; echo \"rc $?\"\n";
                    helperScript += mark + QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                    kit::shellQuote(top + "/helper/") + " --path " + name +
                                    " --file-as descriptor -- /bin/chmod " + mode + " 2>&1; echo \"rc $?\"\n";
                    cases.append(QStringLiteral("%1 on %2 %3")
                                     .arg(mode, folder ? "folder" : "file")
                                     .arg(start, 4, 8, QLatin1Char('0')));
                    ++n;
                }
            }
        }
        const auto run = [&](const QString& script, const QString& side) {
            QProcess shell;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            shell.setProcessEnvironment(environment);
            shell.start(QStringLiteral("/bin/sh"), QStringList());
            shell.write(script.toUtf8());
            // The shell reads its script from standard input and ends only at end of file; without
            // this the endless wait below would hang.
            shell.closeWriteChannel();
            shell.waitForFinished(-1);
            // Each case's lines, the paths of the two sides made alike.
            const QString output = QString::fromUtf8(shell.readAll()).replace(top + "/" + side + "/", "<top>/");
            // Skipping empty parts drops the one before the first mark. Every case prints at least
            // its "rc" line, so part i stays case i.
            return output.split(QRegularExpression(QStringLiteral("^@\\d+\n"), QRegularExpression::MultilineOption),
                                Qt::SkipEmptyParts);
        };
        const QStringList theirs = run(chmodScript, QStringLiteral("chmod"));
        const QStringList ours = run(helperScript, QStringLiteral("helper"));
        // Both counts must hold before the loop below indexes by case number.
        QCOMPARE(theirs.size(), n);
        QCOMPARE(ours.size(), n);
        int different = 0;
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("/e%1").arg(i);
            struct stat chmodded = {};
            struct stat helped = {};
            ::lstat(QFile::encodeName(top + "/chmod" + name).constData(), &chmodded);
            ::lstat(QFile::encodeName(top + "/helper" + name).constData(), &helped);
            // Mode first, then the output: text "700" on a 0644 file gives "700 rc 0".
            const QString expected = QString::number(chmodded.st_mode & 07777, 8) + " " + theirs.at(i);
            const QString actual = QString::number(helped.st_mode & 07777, 8) + " " + ours.at(i);
            // Every difference is counted but only the first ten are printed; the check waits
            // until after the loop so that one mismatch doesn't hide the others.
            if (actual != expected && ++different <= 10)
                qWarning().noquote() << cases.at(i) << "\n  chmod: " << expected << "\n  helper:" << actual;
        }
        QCOMPARE(different, 0);
    }
};

QTEST_GUILESS_MAIN(TestSafeopModes)
#include "tst_safeopmodes.moc"
