#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The served helper keeps the folders of a step's root open for the steps after it that start from the same root.
// Between two such steps the root's way is changed as a user who owns a folder on it could change it: each step still
// goes where the root names at its own time, never through a link put there, as a step walked from "/" does.
class TestSafeopHeldRoot : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }
    static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }
    static constexpr const char* kToken = "0123456789abcdef";

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    static int modeOf(const QString& path)
    {
        struct stat st = {};
        return ::lstat(bytes(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // base/home/p1 and base/home/p2, each a folder of mode 0755 holding a file of mode 0644.
    void makeHome(const QString& base)
    {
        for (const char* pupil : {"p1", "p2"}) {
            const QString folder = path(base + QStringLiteral("/home/") + QLatin1String(pupil));
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(bytes(folder).constData(), 0755), 0);
            QFile notes(folder + QStringLiteral("/notes"));
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.close();
            QCOMPARE(::chmod(bytes(folder + QStringLiteral("/notes")).constData(), 0644), 0);
        }
    }

    // What the helper says up to its next prompt (at most half a minute, in case it never comes).
    static QString untilPrompt(QProcess& served)
    {
        const QByteArray prompt = QByteArray("kav-safeop ") + kToken + "# ";
        QByteArray said;
        while (!said.endsWith(prompt) && served.state() == QProcess::Running) {
            if (!served.waitForReadyRead(30000))
                break;
            said += served.readAll();
        }
        return QString::fromUtf8(said);
    }

    static QString stepLine(const QString& root, const QString& below, const QString& words)
    {
        return QStringLiteral("--root '%1' --path '%2' --file-as descriptor -- %3\n").arg(root, below, words);
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the helper changes modes as root");
        m_dir = std::make_unique<QTemporaryDir>();
        QCOMPARE(::chmod(bytes(m_dir->path()).constData(), 0755), 0);
    }

    void cleanup() { m_dir.reset(); }

    void eachStepGoesWhereItsRootNamesNow_data()
    {
        QTest::addColumn<QString>("change");  // what is done to the root's way between the two steps
        QTest::addColumn<QString>("changed"); // where the second step's change must be found
        QTest::addColumn<QStringList>("untouched");
        QTest::addColumn<bool>("refused"); // the second step finds a link on its way
        QTest::newRow("nothing changed") << "" << "a/home/p2" << QStringList{} << false;
        QTest::newRow("the root's folder renamed aside, a link put at its name")
            << "a/home>a/home.old, a/home->../b/home" << ""
            << QStringList{"a/home.old/p2", "b/home/p2"} << true;
        QTest::newRow("a folder above the root renamed aside, a link put at its name")
            << "a>a.old, a->b" << "" << QStringList{"a.old/home/p2", "b/home/p2"} << true;
        QTest::newRow("the root's folder renamed aside, another folder put at its name")
            << "a/home>a/home.old, b/home>a/home" << "a/home/p2" << QStringList{"a/home.old/p2"} << false;
    }
    void eachStepGoesWhereItsRootNamesNow()
    {
        QFETCH(QString, change);
        QFETCH(QString, changed);
        QFETCH(QStringList, untouched);
        QFETCH(bool, refused);
        makeHome(QStringLiteral("a"));
        makeHome(QStringLiteral("b"));
        const QString root = path(QStringLiteral("a/home/"));

        QProcess served;
        served.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        served.setProcessEnvironment(env);
        served.start(helper(), {QStringLiteral("serve"), QStringLiteral("--token"), QString::fromLatin1(kToken)});
        QVERIFY(served.waitForStarted());
        untilPrompt(served);
        served.write(stepLine(root, QStringLiteral("p1"), QStringLiteral("/bin/chmod -R 700")).toUtf8());
        const QString first = untilPrompt(served);
        QVERIFY2(!first.contains(QStringLiteral("status")), qPrintable(first));
        QCOMPARE(modeOf(path(QStringLiteral("a/home/p1/notes"))), 0700);

        for (const QString& what : change.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            if (what.contains(QStringLiteral("->"))) {
                QCOMPARE(::symlink(bytes(what.section(QStringLiteral("->"), 1)).constData(),
                                   bytes(path(what.section(QStringLiteral("->"), 0, 0))).constData()),
                         0);
            } else {
                QCOMPARE(::rename(bytes(path(what.section(QLatin1Char('>'), 0, 0))).constData(),
                                  bytes(path(what.section(QLatin1Char('>'), 1))).constData()),
                         0);
            }
        }
        served.write(stepLine(root, QStringLiteral("p2"), QStringLiteral("/bin/chmod -R 700")).toUtf8());
        const QString second = untilPrompt(served);
        served.write("exit\n");
        QVERIFY(served.waitForFinished(30000));

        for (const QString& folder : untouched) {
            QCOMPARE(modeOf(path(folder)), 0755);
            QCOMPARE(modeOf(path(folder + QStringLiteral("/notes"))), 0644);
        }
        if (!changed.isEmpty()) {
            QCOMPARE(modeOf(path(changed)), 0700);
            QCOMPARE(modeOf(path(changed + QStringLiteral("/notes"))), 0700);
        }
        QCOMPARE(second.contains(QStringLiteral("a symbolic link is on its way")), refused);
        QCOMPARE(second.contains(QStringLiteral("kav-safeop ") + kToken + QStringLiteral(" status 1")), refused);
    }
};

QTEST_GUILESS_MAIN(TestSafeopHeldRoot)
#include "tst_safeopheldroot.moc"
