#include "PermissionsTestSupport.h"

#include "accounts/Module1.h"
#include "kit/FileName.h"
#include "kit/Places.h"
#include "support/AsAccount.h"
#include "support/KilledSave.h"
#include "support/SavedItemFiles.h"
#include "tools/permissions/SetFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;
using namespace permissionstest;
using namespace saveditems;

namespace {

QByteArray encoded(const QString& path)
{
    return kit::encodeFileName(path);
}

SetList readBack(const QString& folder)
{
    SetList sets = withBuiltIn();
    readSetFolder(folder, sets);
    return sets;
}

QString asAlice(const std::function<QString()>& work)
{
    return asAccount(Alice, Staff, {Staff}, [&] {
        ::umask(002);
        return work();
    });
}

} // namespace

// The saved permission sets where other accounts may write: a colleague's link or killed save, a colleague's files
// that a save takes over, and what the administrator put there by hand (a link, a file that is no UTF-8).
class TestSetFileAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->filePath(QStringLiteral("Preferences/Permissions")); }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as other accounts");
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(::chmod(encoded(m_dir->path()).constData(), 0755) == 0);
        kit::places::clearOverrides();
        kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir->path());
        QVERIFY(QDir().mkpath(folder()));
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        Module1::quitting = false;
        m_dir.reset();
    }

    // Another account that may write the Permissions folder links a set's name to a root-only file: root's start
    // neither reads it (a set made of the secret's lines) nor, at quit, writes it out under a name of its own; the
    // link is named in the alert and left as it is.
    void anotherAccountsLinkAtASetsNameIsNotRead()
    {
        QVERIFY(::chmod(encoded(folder()).constData(), 0777) == 0);
        const QString rootOnly = m_dir->filePath(QStringLiteral("root-only-folder"));
        QVERIFY(QDir().mkpath(rootOnly));
        QVERIFY(::chmod(encoded(rootOnly).constData(), 0700) == 0);
        const QByteArray secret = "name=Secret\nuser=root\nip=10.0.0.1\nbpline=/etc/shadow\troot\troot\t\t600\n";
        QVERIFY(writeBytes(encoded(rootOnly + "/secret.conf"), secret, 0600));
        QVERIFY(writeBytes(encoded(folder() + "/001-Lab"), "name=Lab\nuser=\nip=\n"));
        QCOMPARE(asAlice([&] {
                     return QFile::link(rootOnly + "/secret.conf", folder() + "/002-innocent") ? "linked" : "no link";
                 }),
                 QStringLiteral("linked"));

        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 1);
        QCOMPARE(describe(sets, 1), QStringList{"Lab /  / "});
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("Some saved items were not read"));
        QVERIFY2(Module1::alert.explanation.contains(folder() + "/002-innocent") &&
                     Module1::alert.explanation.contains("another account (user ID 64321)"),
                 qPrintable(Module1::alert.explanation));
        Module1::alert.pending = false;

        sets.append(set("Staff"));
        bpWrite(sets);
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(entriesOf(encoded(folder())), (QStringList{"001-Lab", "002-Staff", "002-innocent"}));
        QVERIFY(QFileInfo(folder() + "/002-innocent").isSymLink());
        QCOMPARE(ownerAndMode(encoded(folder() + "/002-innocent")).section(u':', 0, 0), QStringLiteral("64321"));
        QCOMPARE(bytesOf(encoded(rootOnly + "/secret.conf")), secret);
        for (const QString& name : entriesOf(encoded(folder())))
            QVERIFY2(!bytesOf(encoded(folder() + u'/' + name)).contains("Secret"), qPrintable(name));

        // A set that would be saved under the link's very name is not: the link stays, and the alert names it.
        bpWrite(withBuiltIn({set("Lab"), set("innocent"), set("Staff")}));
        QVERIFY(Module1::alert.pending);
        QVERIFY2(Module1::alert.explanation.endsWith(
                     "(002-innocent: a link that another account (user ID 64321) made is at its name)"),
                 qPrintable(Module1::alert.explanation));
        QVERIFY(QFileInfo(folder() + "/002-innocent").isSymLink());
        QCOMPARE(entriesOf(encoded(folder())), (QStringList{"001-Lab", "002-innocent", "003-Staff"}));
        QCOMPARE(bytesOf(encoded(rootOnly + "/secret.conf")), secret);
    }

    // A link the administrator made at a set's name (root, or the account that runs), to a set file kept elsewhere:
    // read and saved again with no change made, the link stays and its file is as it was. A change is saved in the
    // folder itself, and the file the link named is left as it was.
    void anAdministratorsLinkAtASetsNameStays_data()
    {
        QTest::addColumn<bool>("asRoot");
        QTest::newRow("root's link, root runs") << true;
        QTest::newRow("the running account's own link") << false;
    }
    void anAdministratorsLinkAtASetsNameStays()
    {
        QFETCH(bool, asRoot);
        const QString shared = m_dir->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        const QByteArray lab = "name=Shared Lab\nuser=teacher\nip=10.1.1.9\nbpline=/Users/lab\tlab\tstaff\t\t755\n";
        QVERIFY(writeBytes(encoded(shared + "/lab.set"), lab, 0664));
        if (!asRoot) {
            for (const QString& path : {m_dir->filePath("Preferences"), folder(), shared, shared + "/lab.set"})
                QVERIFY(::chown(encoded(path).constData(), Alice, Staff) == 0);
        }
        const auto run = [&] {
            if (!QFile::link(shared + "/lab.set", folder() + "/001-Shared Lab"))
                return QStringLiteral("no link");
            SetList sets = readBack(folder());
            if (sets.size() != 2)
                return QStringLiteral("%1 sets read").arg(sets.size() - 1);
            if (!writeSetFolder(folder(), sets).isEmpty())
                return QStringLiteral("first save failed");
            const QString first = QFileInfo(folder() + "/001-Shared Lab").isSymLink() ? "link" : "file";
            sets = readBack(folder());
            sets.at(1)->ip = QStringLiteral("10.1.1.10");
            if (!writeSetFolder(folder(), sets).isEmpty())
                return QStringLiteral("second save failed");
            return first + u'|' + describe(readBack(folder()), 1).join(u'|');
        };
        QCOMPARE(asRoot ? run() : asAlice(run),
                 QStringLiteral("link|Shared Lab / teacher / 10.1.1.10|  /Users/lab|lab|staff||755"));
        QCOMPARE(bytesOf(encoded(shared + "/lab.set")), lab);
    }

    // A link at "Permissions" itself is used when root, the account running or the owner of "Preferences" made it;
    // another account that may write "Preferences" and swaps "Permissions" for a link to a system folder gets
    // neither its files read nor sets written or removed there, and the alert says whose link it is.
    void aLinkAtThePermissionsFolder_data()
    {
        QTest::addColumn<bool>("preferencesAlices");
        QTest::addColumn<bool>("used");
        QTest::newRow("another account's link") << false << false;
        QTest::newRow("the link of the owner of Preferences") << true << true;
    }
    void aLinkAtThePermissionsFolder()
    {
        QFETCH(bool, preferencesAlices);
        QFETCH(bool, used);
        const QString preferences = m_dir->filePath(QStringLiteral("Preferences"));
        QVERIFY(::chmod(encoded(preferences).constData(), 0777) == 0);
        if (preferencesAlices)
            QVERIFY(::chown(encoded(preferences).constData(), Alice, Staff) == 0);
        QVERIFY(writeBytes(encoded(folder() + "/001-Lab"), "name=Lab\n"));
        const QString applications = m_dir->filePath(QStringLiteral("applications"));
        QVERIFY(QDir().mkpath(applications));
        const QByteArray desktop = "[Desktop Entry]\nName=Files\nExec=nautilus\n";
        QVERIFY(writeBytes(encoded(applications + "/org.gnome.Nautilus.desktop"), desktop));
        QCOMPARE(asAlice([&] {
                     return QFile::rename(folder(), preferences + "/Permissions.old") &&
                                    QFile::link(applications, folder())
                                ? "swapped"
                                : "not swapped";
                 }),
                 QStringLiteral("swapped"));

        SetList sets = withBuiltIn();
        const int read = bpRead(sets);
        if (used) {
            QCOMPARE(read, 1);
            QVERIFY(!Module1::alert.pending);
            return;
        }
        QCOMPARE(read, 0);
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("The permission sets were not read"));
        QVERIFY2(Module1::alert.explanation.startsWith("“" + folder() +
                                                       "” is a link that another account (user ID 64321) made."),
                 qPrintable(Module1::alert.explanation));
        Module1::alert.pending = false;
        bpWrite(withBuiltIn({set("Lab"), set("Staff")}));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("The permission sets were not saved"));
        QCOMPARE(entriesOf(encoded(applications)), QStringList{"org.gnome.Nautilus.desktop"});
        QCOMPARE(bytesOf(encoded(applications + "/org.gnome.Nautilus.desktop")), desktop);
        QCOMPARE(entriesOf(encoded(preferences + "/Permissions.old")), QStringList{"001-Lab"});
    }

    // In a group-shared Permissions folder Bob's save of Alice's three sets (each changed, under new numbers) is
    // killed after each of its steps in turn; then Alice, or root, starts: neither carries out Bob's save, and each
    // reads the three sets before it or the three after it, never some of both; its own save then leaves the folder
    // holding each set once.
    void aColleaguesKilledSaveGivesTheSetsOnce_data()
    {
        QTest::addColumn<bool>("readerIsRoot");
        QTest::newRow("Alice starts") << false;
        QTest::newRow("root starts") << true;
    }
    void aColleaguesKilledSaveGivesTheSetsOnce()
    {
        QFETCH(bool, readerIsRoot);
        const QStringList before{"Lab 0 / alice / ", "Lab 1 / alice / ", "Lab 2 / alice / "};
        const QStringList after{"Lab 0 / bob / ", "Lab 1 / bob / ", "Lab 2 / bob / "};
        int setAside = 0;
        for (int step = 1;; ++step) {
            kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir->filePath(QString::number(step)));
            const QString run = permissionsFolder();
            QVERIFY(QDir().mkpath(run));
            QVERIFY(::chown(encoded(run).constData(), 0, Staff) == 0);
            QVERIFY(::chmod(encoded(run).constData(), 02775) == 0);
            QCOMPARE(asAlice([&] {
                         for (int i = 0; i < 3; ++i) {
                             if (!writeBytes(encoded(run + QStringLiteral("/05%1-Lab %1").arg(i)),
                                             QStringLiteral("name=Lab %1\nuser=alice\nip=\n").arg(i).toUtf8(), 0664))
                                 return QStringLiteral("not written");
                         }
                         return QStringLiteral("written");
                     }),
                     QStringLiteral("written"));
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                becomeAccount(Bob);
                SetList sets = readBack(run);
                for (qsizetype i = 1; i < sets.size(); ++i)
                    sets[i]->user = QStringLiteral("bob");
                writeSetFolder(run, sets);
            });
            QVERIFY(end != killedsave::End::Failed);

            QString read;
            if (readerIsRoot) {
                SetList sets = withBuiltIn();
                bpRead(sets);
                read = describe(sets, 1).join(u'|');
                const bool told = Module1::alert.pending;
                if (told) {
                    QVERIFY2(Module1::alert.explanation.contains("it belongs to another account (user ID 64322)"),
                             qPrintable(Module1::alert.explanation));
                    ++setAside;
                }
                Module1::alert.pending = false;
                bpWrite(sets);
                QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
            } else {
                read = asAlice([&] {
                    SetList sets = readBack(run);
                    const QString seen = describe(sets, 1).join(u'|');
                    return writeSetFolder(run, sets).isEmpty() ? seen : QStringLiteral("save failed");
                });
            }
            QVERIFY2(read == before.join(u'|') || read == after.join(u'|'),
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(read)));
            QCOMPARE(asAlice([&] { return describe(readBack(run), 1).join(u'|'); }), read);
            if (end == killedsave::End::Finished)
                break;
        }
        if (readerIsRoot)
            QVERIFY(setAside >= 6); // from the journal on: its renames and its removals
    }

    // Root starts on six sets Alice saved, puts a new one in front (so that every set moves to a new number and its
    // file, still Alice's, takes over her old one) and quits, the save killed after each of its steps in turn; then
    // root, or Alice, starts: each reads the six sets before that save or the seven after it, never some of both, and
    // the journal is carried out as any of root's own (the owner of a file a save gives back is no reason to stop it).
    void rootsKilledSaveOverAnotherAccountsSets_data()
    {
        QTest::addColumn<bool>("readerIsRoot");
        QTest::newRow("root starts") << true;
        QTest::newRow("Alice starts") << false;
    }
    void rootsKilledSaveOverAnotherAccountsSets()
    {
        QFETCH(bool, readerIsRoot);
        QStringList before;
        for (int i = 1; i <= 6; ++i)
            before.append(QStringLiteral("S%1 / alice / ").arg(i));
        const QString after = (QStringList{"New / root / "} + before).join(u'|');
        for (int step = 1;; ++step) {
            kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir->filePath(QString::number(step)));
            const QString run = permissionsFolder();
            QVERIFY(QDir().mkpath(run));
            QVERIFY(::chown(encoded(run).constData(), Alice, Staff) == 0);
            QVERIFY(::chmod(encoded(run).constData(), 0755) == 0);
            QCOMPARE(asAlice([&] {
                         for (int i = 1; i <= 6; ++i) {
                             if (!writeBytes(encoded(run + QStringLiteral("/00%1-S%1").arg(i)),
                                             QStringLiteral("name=S%1\nuser=alice\nip=\n").arg(i).toUtf8(), 0644))
                                 return QStringLiteral("not written");
                         }
                         return QStringLiteral("written");
                     }),
                     QStringLiteral("written"));
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                SetList sets = withBuiltIn();
                bpRead(sets);
                auto added = std::make_shared<BPermissionSet>();
                added->name = QStringLiteral("New");
                added->user = QStringLiteral("root");
                sets.insert(1, added);
                bpWrite(sets);
            });
            QVERIFY(end != killedsave::End::Failed);
            QString read;
            if (readerIsRoot) {
                SetList sets = withBuiltIn();
                bpRead(sets);
                read = describe(sets, 1).join(u'|');
            } else {
                read = asAlice([&] { return describe(readBack(run), 1).join(u'|'); });
            }
            QVERIFY2(read == before.join(u'|') || read == after,
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(read)));
            QVERIFY2(!Module1::alert.pending,
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(Module1::alert.explanation)));
            if (end == killedsave::End::Finished)
                break;
        }
    }

    // Alice's sets in a group-writable folder; root starts, one of them moves to a new number (the set before it
    // removed, or changed besides) and root quits: the file that takes it over is still Alice's, its group and mode
    // kept, so that Alice's next save of it goes through.
    void aSetUnderANewNumberKeepsItsOwnerAndMode_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("as it was read") << false;
        QTest::newRow("changed") << true;
    }
    void aSetUnderANewNumberKeepsItsOwnerAndMode()
    {
        QFETCH(bool, changed);
        QVERIFY(::chown(encoded(folder()).constData(), 0, Staff) == 0);
        QVERIFY(::chmod(encoded(folder()).constData(), 02775) == 0);
        QCOMPARE(asAlice([&] {
                     return writeBytes(encoded(folder() + "/001-Lab 0"), "name=Lab 0\n", 0664) &&
                                    writeBytes(encoded(folder() + "/003-Lab 2"), "name=Lab 2\n", 0664)
                                ? "written"
                                : "not written";
                 }),
                 QStringLiteral("written"));
        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 2);
        if (changed)
            sets.at(2)->ip = QStringLiteral("10.0.0.9");
        bpWrite(sets);
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(entriesOf(encoded(folder())), (QStringList{"001-Lab 0", "002-Lab 2"}));
        QCOMPARE(ownerAndMode(encoded(folder() + "/002-Lab 2")), QStringLiteral("64321:64330 0664"));
        QCOMPARE(asAlice([&] {
                     SetList again = readBack(folder());
                     again.at(2)->user = QStringLiteral("alice");
                     QString reason;
                     return writeSetFolder(folder(), again, &reason).isEmpty() ? QStringLiteral("saved") : reason;
                 }),
                 QStringLiteral("saved"));
        QCOMPARE(describe(readBack(folder()), 1),
                 (QStringList{"Lab 0 /  / ", changed ? "Lab 2 / alice / 10.0.0.9" : "Lab 2 / alice / "}));
    }

    // A set file written by hand in Latin-1 ("café", a user "þ") is saved back byte for byte while the set is as it
    // was read, at its number and under a new one; a file too large to be a set's is named at the start.
    void aSetAsItWasReadKeepsItsBytes()
    {
        const QByteArray latin1 = "name=caf\xE9\nuser=\xFE\nip=\n";
        QVERIFY(writeBytes(encoded(folder() + "/001-A"), "name=A\n"));
        QVERIFY(writeBytes(QFile::encodeName(folder()) + "/002-caf\xE9", latin1));
        const int big = ::open(encoded(folder() + "/003-Big").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(big >= 0 && ::ftruncate(big, (qint64(64) << 20) + 1) == 0);
        ::close(big);

        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 2);
        QVERIFY(Module1::alert.pending);
        QVERIFY2(Module1::alert.explanation.contains(folder() + "/003-Big") &&
                     Module1::alert.explanation.contains("larger than any file Kavrelund saves"),
                 qPrintable(Module1::alert.explanation));
        Module1::alert.pending = false;
        bpWrite(sets);
        QCOMPARE(entriesOf(encoded(folder())), (QStringList{"001-A", "002-caf\\xe9", "003-Big"}));
        QCOMPARE(bytesOf(QFile::encodeName(folder()) + "/002-caf\xE9"), latin1);

        sets.removeAt(1);
        bpWrite(sets);
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(entriesOf(encoded(folder())), (QStringList{"001-caf\\xe9", "003-Big"}));
        QCOMPARE(bytesOf(QFile::encodeName(folder()) + "/001-caf\xE9"), latin1);
        QVERIFY(::unlink(QFile::encodeName(folder()) + "/001-caf\xE9") ==
                0); // a name the temporary folder cannot remove
    }
};

QTEST_GUILESS_MAIN(TestSetFileAccounts)
#include "tst_setfileaccounts.moc"
