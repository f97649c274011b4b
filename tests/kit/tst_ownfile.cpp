#include "kit/OwnFile.h"

#include "kit/Places.h"
#include "support/AsAccount.h"
#include "support/SavedItemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using kit::places::Place;
using saveditems::Alice;
using saveditems::Bob;
using saveditems::Staff;

// The program's own files in a Preferences folder other accounts of its group may write in: a link on the way to one
// is followed when root, the account running or the program folder's owner made it, and another account's link is
// refused, whatever it leads to, and stays as it is.
class TestOwnFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString app() const { return m_dir->filePath(QStringLiteral("Kavrelund")); }
    QString preferences() const { return app() + QStringLiteral("/Preferences"); }
    QString secret() const { return m_dir->filePath(QStringLiteral("root only/settings.plist")); }

    static QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

    // Makes a link at path to target as the account uid (0: this process, root).
    static bool linkAs(uid_t uid, const QString& target, const QString& path)
    {
        if (uid == 0)
            return QFile::link(target, path);
        return asAccount(uid, Staff, {Staff}, [&] {
                   return QFile::link(target, path) ? QStringLiteral("made") : QStringLiteral("refused");
               }) == QStringLiteral("made");
    }

    // What reading path as the program's own file gives, as the account uid: its content, or "refused: " and the
    // words of the refusal.
    static QString readAs(uid_t uid, const QString& path)
    {
        const auto read = [path] {
            QFile file(path);
            QString refusal;
            const QString problem = kit::openOwnFile(file, &refusal);
            if (!refusal.isEmpty())
                return QStringLiteral("refused: ") + refusal;
            return problem.isEmpty() ? QString::fromUtf8(file.readAll()) : QStringLiteral("problem: ") + problem;
        };
        return uid == 0 ? read() : asAccount(uid, Staff, {Staff}, read);
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as other accounts");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(::chmod(encoded(m_dir->path()).constData(), 0755) == 0);
        kit::places::setOverride(Place::ApplicationFolder, app());
        // A Preferences folder the group may write in, as a shared install has it.
        QVERIFY(QDir().mkpath(preferences() + QStringLiteral("/Import Presets")));
        for (const QString& folder : {preferences(), preferences() + QStringLiteral("/Import Presets")}) {
            QVERIFY(::chown(encoded(folder).constData(), 0, Staff) == 0);
            QVERIFY(::chmod(encoded(folder).constData(), 02775) == 0);
        }
        QVERIFY(QDir().mkpath(QFileInfo(secret()).absolutePath()));
        QVERIFY(::chmod(encoded(QFileInfo(secret()).absolutePath()).constData(), 0700) == 0);
        QVERIFY(saveditems::writeBytes(encoded(secret()), "root's own settings", 0600));
        QVERIFY(saveditems::writeBytes(encoded(m_dir->filePath("shared.txt")), "shared words", 0644));
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    void linksOnTheWayToAnOwnFile_data()
    {
        QTest::addColumn<uid_t>("maker");       // who makes the link
        QTest::addColumn<uid_t>("reader");      // who runs the program
        QTest::addColumn<uid_t>("folderOwner"); // who owns the program's folder
        QTest::addColumn<QString>("linkAt");    // where the link is, below Preferences
        QTest::addColumn<QString>("target");    // what it leads to, below the temporary folder
        QTest::addColumn<QString>("file");      // the file read, below Preferences
        QTest::addColumn<QString>("expected");  // what is read, or the start of the refusal
        const QString file = QStringLiteral("Kavrelund Preferences.plist");
        const QString secretFile = QStringLiteral("root only/settings.plist");
        const QString refusedAtFile = QStringLiteral("refused: “%1/Kavrelund/Preferences/Kavrelund Preferences.plist” "
                                                     "is a link that another account (user ID 64321) made.");
        QTest::newRow("another account's link at the file")
            << Alice << uid_t(0) << uid_t(0) << file << secretFile << file << refusedAtFile;
        QTest::newRow("another account's link that leads nowhere")
            << Alice << uid_t(0) << uid_t(0) << file << QStringLiteral("no such file") << file << refusedAtFile;
        QTest::newRow("another account's link at a preset folder")
            << Alice << uid_t(0) << uid_t(0) << QStringLiteral("Export Presets") << QStringLiteral("root only")
            << QStringLiteral("Export Presets/settings.plist")
            << QStringLiteral("refused: “%1/Kavrelund/Preferences/Export Presets” is a link that another account "
                              "(user ID 64321) made.");
        QTest::newRow("another account's link at a preset")
            << Alice << uid_t(0) << uid_t(0) << QStringLiteral("Import Presets/Pupils") << secretFile
            << QStringLiteral("Import Presets/Pupils")
            << QStringLiteral("refused: “%1/Kavrelund/Preferences/Import Presets/Pupils” is a link that another "
                              "account (user ID 64321) made.");
        QTest::newRow("root's link") << uid_t(0) << uid_t(0) << uid_t(0) << file << secretFile << file
                                     << QStringLiteral("root's own settings");
        QTest::newRow("the program folder's owner's link")
            << Bob << uid_t(0) << Bob << file << secretFile << file << QStringLiteral("root's own settings");
        QTest::newRow("the running account's link")
            << Alice << Alice << uid_t(0) << file << QStringLiteral("shared.txt") << file
            << QStringLiteral("shared words");
        QTest::newRow("another account's link, run by a third")
            << Alice << Bob << uid_t(0) << file << QStringLiteral("shared.txt") << file << refusedAtFile;
    }
    void linksOnTheWayToAnOwnFile()
    {
        QFETCH(uid_t, maker);
        QFETCH(uid_t, reader);
        QFETCH(uid_t, folderOwner);
        QFETCH(QString, linkAt);
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QVERIFY(::chown(encoded(app()).constData(), folderOwner, Staff) == 0);
        const QString link = preferences() + u'/' + linkAt;
        const QString targetPath = m_dir->filePath(target);
        QVERIFY(linkAs(maker, targetPath, link));
        struct stat made;
        QVERIFY(::lstat(encoded(link).constData(), &made) == 0);
        QCOMPARE(made.st_uid, maker);

        const QString read = readAs(reader, preferences() + u'/' + file);
        QVERIFY2(read.startsWith(expected.contains(QStringLiteral("%1")) ? expected.arg(m_dir->path()) : expected),
                 qPrintable(read));
        // The link stays as it is, whoever made it.
        QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(targetPath).absoluteFilePath());
    }

    // A link root made may lead to another link, or through a folder that is one: every link on the way is judged
    // as the first, so that root's own link to a place another account may change reads nothing that account
    // chose, and the refusal names that account's link.
    void linksLeadingToLinks_data()
    {
        QTest::addColumn<QString>("colleagueLink"); // the colleague's link below the temporary folder ("" none)
        QTest::addColumn<QString>("colleagueTarget");
        QTest::addColumn<QString>("rootsTarget"); // what root's link at the preferences file leads to
        QTest::addColumn<QString>("expected");    // what is read, or the start of the refusal ("%1": the folder)
        QTest::newRow("to another account's link")
            << "shared/settings.plist"
            << "root only/settings.plist"
            << "%1/shared/settings.plist"
            << "refused: “%1/shared/settings.plist” is a link that another account (user ID 64321) made.";
        QTest::newRow("through another account's link to a folder")
            << "shared/settings"
            << "root only"
            << "%1/shared/settings/settings.plist"
            << "refused: “%1/shared/settings” is a link that another account (user ID 64321) made.";
        QTest::newRow("relative, to another account's link beside it")
            << "Kavrelund/Preferences/colleague.plist"
            << "root only/settings.plist"
            << "colleague.plist"
            << "refused: “%1/Kavrelund/Preferences/colleague.plist” is a link that another account (user ID "
               "64321) made.";
        QTest::newRow("to root's own link") << QString() << QString() << "%1/shared/root's link"
                                            << "root's own settings";
        QTest::newRow("in a loop") << QString() << QString() << "loop"
                                   << "problem: ";
    }
    void linksLeadingToLinks()
    {
        QFETCH(QString, colleagueLink);
        QFETCH(QString, colleagueTarget);
        QFETCH(QString, rootsTarget);
        QFETCH(QString, expected);
        const QString shared = m_dir->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(encoded(shared).constData(), 01777) == 0);
        QVERIFY(QFile::link(secret(), shared + QStringLiteral("/root's link")));
        QVERIFY(QFile::link(preferences() + QStringLiteral("/Kavrelund Preferences.plist"),
                            preferences() + QStringLiteral("/loop")));
        if (!colleagueLink.isEmpty())
            QVERIFY(linkAs(Alice, m_dir->filePath(colleagueTarget), m_dir->filePath(colleagueLink)));
        const QString file = preferences() + QStringLiteral("/Kavrelund Preferences.plist");
        QVERIFY(QFile::link(QString(rootsTarget).replace(QStringLiteral("%1"), m_dir->path()), file));

        const QString read = readAs(0, file);
        QVERIFY2(read.startsWith(QString(expected).replace(QStringLiteral("%1"), m_dir->path())), qPrintable(read));
        QVERIFY2(!read.contains(QStringLiteral("root's own")) || expected == QStringLiteral("root's own settings"),
                 qPrintable(read));
    }

    // A file that is no link reads as it is, and one that is no ordinary file is refused as openRegularFile refuses
    // it, never waited on.
    void filesThatAreNoLinks()
    {
        QVERIFY(saveditems::writeBytes(encoded(preferences() + "/Kavrelund Word List"), "apple\npear\n", 0644));
        QCOMPARE(readAs(0, preferences() + "/Kavrelund Word List"), QStringLiteral("apple\npear\n"));
        QVERIFY(::mkfifo(encoded(preferences() + "/fifo").constData(), 0644) == 0);
        QVERIFY(readAs(0, preferences() + "/fifo").contains(QStringLiteral("is no ordinary file")));
        QVERIFY(readAs(0, preferences() + "/missing").startsWith(QStringLiteral("problem: The file")));
    }
};

QTEST_GUILESS_MAIN(TestOwnFile)
#include "tst_ownfile.moc"
