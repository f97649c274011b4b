#include "PermissionsTestSupport.h"

#include "accounts/Module1.h"
#include "kit/FileName.h"
#include "kit/Places.h"
#include "support/AsAccount.h"
#include "support/KilledSave.h"
#include "tools/permissions/SetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;
using namespace permissionstest;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

SetList readBack(const QString& folder)
{
    SetList sets = withBuiltIn();
    readSetFolder(folder, sets);
    return sets;
}

} // namespace

// The saved permission sets saved as a whole: a save killed at any step or failing in a sticky folder, a journal
// another account planted, what a killed save left aside, a district's sets under the usual open-file limit; each
// start reads the sets of one whole save. Two installs on one folder: tst_setsharedfolder.
class TestSetSaves : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->filePath(QStringLiteral("Permissions")); }

private slots:
    void init()
    {
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::clearOverrides();
        kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir->path());
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        Module1::quitting = false;
        m_dir.reset();
    }

    // A set added in front moves the others to new numbers; its own file cannot be written (a folder holds its
    // name): the other sets are saved all the same, each once, and the one that failed is named.
    void aSetThatCannotBeWrittenStopsNoOther()
    {
        const SetList saved{set("A"), set("B"), set("C")};
        QVERIFY(writeSetFolder(folder(), withBuiltIn(saved)).isEmpty());
        put(folder() + "/001-Blocked/inside", "kept");
        QString reason;
        const QList<int> failed = writeSetFolder(folder(), withBuiltIn({set("Blocked"), saved[0], saved[2]}), &reason);
        QCOMPARE(failed, QList<int>{1});
        QCOMPARE(reason, QStringLiteral("001-Blocked: Is a directory"));
        QCOMPARE(entries(folder()), (QStringList{"001-Blocked", "002-A", "003-C"}));
        QCOMPARE(describe(readBack(folder()), 1), describe(SetList{set("A"), set("C")}));
    }

    // Two sets of one name; the second, renamed, cannot be written: the first is saved with its change, and the
    // second keeps the file it was read from, so the next start finds every set once.
    void aSetThatCannotBeWrittenKeepsItsFile()
    {
        put(folder() + "/001-Lab", "name=Lab\nuser=first\n");
        put(folder() + "/002-Lab", "name=Lab\nuser=second\n");
        put(folder() + "/003-Other", "name=Other\nuser=third\n");
        SetList sets = readBack(folder());
        QCOMPARE(sets.size(), 4);
        sets[1]->ip = QStringLiteral("10.9.9.9");
        sets[2]->name = QStringLiteral("Blocked");
        put(folder() + "/002-Blocked/inside", "kept");
        QCOMPARE(writeSetFolder(folder(), sets), QList<int>{2});
        QCOMPARE(entries(folder()), (QStringList{"001-Lab", "002-Blocked", "002-Lab", "003-Other"}));
        QStringList users;
        for (const auto& read : readBack(folder()).mid(1))
            users.append(read->name + '/' + read->user + '/' + read->ip);
        QCOMPARE(users, (QStringList{"Lab/first/10.9.9.9", "Lab/second/", "Other/third/"}));
    }

    // Two sets of one name, a new one put in front of the one read: the new one's file takes the name the old one was
    // read from, and the old one, under its new number, cannot be written (a folder holds that name). The old set's
    // file cannot be kept, so the save is not made: nothing changes, every position is named, and the next start
    // still finds the old set.
    void aSetThatCannotBeWrittenWhoseFileAnotherTakesFailsTheSave()
    {
        put(folder() + "/001-Lab", "name=Lab\nuser=first\n");
        SetList sets = readBack(folder());
        QCOMPARE(sets.size(), 2);
        sets.insert(1, set("Lab", {}, QStringLiteral("new")));
        put(folder() + "/002-Lab/inside", "kept");
        QString reason;
        QCOMPARE(writeSetFolder(folder(), sets, &reason), (QList<int>{1, 2}));
        QCOMPARE(reason, QStringLiteral("002-Lab: Is a directory"));
        QCOMPARE(entries(folder()), (QStringList{"001-Lab", "002-Lab"}));
        QStringList users;
        for (const auto& read : readBack(folder()).mid(1))
            users.append(read->name + '/' + read->user);
        QCOMPARE(users, QStringList{"Lab/first"});
    }

    // What a killed save left beside the set files is no set.
    void aKilledSavesLeftoverIsNoSet()
    {
        put(folder() + "/001-Lab", "name=Lab\n");
        put(folder() + "/.002-Lab.ab12cd34.aside", "name=Half\nuser=");
        QCOMPARE(describe(readBack(folder()), 1), describe(SetList{set("Lab", {}, "", "")}));
    }

    // A group folder with the sticky bit, where each administrator may write the sets' files through the group but
    // not rename or remove a colleague's: B's save of the sets A saved, one renamed and one changed, fails naming
    // the file and the reason, and every start after it (B's and A's) reads the sets A saved, each once.
    void aSaveInAStickyGroupFolderFailsAndChangesNothing()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as two accounts");
        constexpr uid_t A = 64321;
        constexpr uid_t B = 64322;
        constexpr gid_t Shared = 64330;
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(folder()).constData(), 0, Shared) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 03775) == 0);
        const SetList saved{set("Year 7", {"/Users/y7|o|g||700"}), set("Year 8"), set("Staff")};
        const auto readAs = [&](uid_t uid) {
            return asAccount(uid, Shared, {Shared}, [&] { return describe(readBack(folder()), 1).join('\n'); });
        };
        QCOMPARE(asAccount(A, Shared, {Shared},
                           [&] {
                               ::umask(002);
                               return QString::number(writeSetFolder(folder(), withBuiltIn(saved)).size());
                           }),
                 QStringLiteral("0"));
        const QString saveOfB = asAccount(B, Shared, {Shared}, [&] {
            ::umask(002);
            SetList sets = readBack(folder());
            sets[1]->name = QStringLiteral("Year 7 (2024)");
            sets[3]->user = QStringLiteral("changed");
            QString reason;
            return QString::number(writeSetFolder(folder(), sets, &reason).size()) + QStringLiteral(": ") + reason;
        });
        // "Year 8", as it was read, is left as it stands; A's "Staff" is the first file B may not replace.
        QCOMPARE(saveOfB, QStringLiteral("3: 003-Staff: Operation not permitted"));
        QCOMPARE(readAs(B), describe(saved).join('\n'));
        QCOMPARE(readAs(A), describe(saved).join('\n'));
        QCOMPARE(entries(folder()), (QStringList{"001-Year 7", "002-Year 8", "003-Staff"}));
    }

    // Another account that may write the Permissions folder plants a journal (in the form earlier versions wrote)
    // that would put its own file over a root file outside the folder: root's start carries none of it out, says
    // so, and reads the sets as they stand.
    void aJournalAnotherAccountPlantedIsNotCarriedOut()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        bpWrite(withBuiltIn({set("Lab")}));
        QVERIFY(!Module1::alert.pending);
        for (const QString& path : {m_dir->path(), m_dir->filePath("Preferences")})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(permissionsFolder()).constData(), 0777) == 0);
        const QString rootOnly = m_dir->filePath("root only");
        put(rootOnly + "/passwd", "root:x:0:0:root:/root:/bin/bash\n");
        QVERIFY(::chmod(QFile::encodeName(rootOnly).constData(), 0700) == 0);
        const QString planted = asAccount(64321, 64321, {}, [&] {
            const QString aside = permissionsFolder() + "/.passwd.ab12cd34.aside";
            QFile file(aside);
            QFile journal(permissionsFolder() + "/.saved-set.complete.aside");
            if (!file.open(QIODevice::WriteOnly) || !journal.open(QIODevice::WriteOnly))
                return QStringLiteral("not planted");
            file.write("root::0:0:planted:/root:/bin/bash\n");
            journal.write("kavrelund saved set 1\nput " + QFile::encodeName(aside).toHex() + ' ' +
                          QFile::encodeName(rootOnly + "/passwd").toHex() + '\n');
            return QStringLiteral("planted");
        });
        QCOMPARE(planted, QStringLiteral("planted"));
        SetList sets = withBuiltIn();
        QCOMPARE(bpRead(sets), 1);
        QCOMPARE(describe(sets, 1), describe(SetList{set("Lab")}));
        QCOMPARE(bytes(rootOnly + "/passwd"), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("An unfinished save was not carried out"));
        QVERIFY2(Module1::alert.explanation.contains("belongs to another account (user ID 64321)"),
                 qPrintable(Module1::alert.explanation));
        QVERIFY(!QFileInfo::exists(permissionsFolder() + "/.saved-set.complete.aside"));
    }

    // A district's 1,100 sets saved by a program held to the usual limit of 1,024 open files (in a child process of
    // its own): every set is saved, and saved again when one added in front moves each to a new number; the next
    // start reads each once, in its order.
    void aThousandSetsSaveUnderTheUsualOpenFileLimit()
    {
        SetList sets;
        for (int i = 1; i <= 1100; ++i)
            sets.append(set(QStringLiteral("Room %1").arg(i), {QStringLiteral("/Users/r%1|o|g||700").arg(i)}));
        const killedsave::End end = killedsave::runKilledAt(0, [&] {
            const rlimit usual{1024, 1024};
            if (::setrlimit(RLIMIT_NOFILE, &usual) != 0 || !writeSetFolder(folder(), withBuiltIn(sets)).isEmpty())
                ::_exit(1);
            SetList read = readBack(folder());
            if (read.size() != 1101)
                ::_exit(2);
            read.insert(1, set(QStringLiteral("Front")));
            if (!writeSetFolder(folder(), read).isEmpty())
                ::_exit(3);
        });
        QCOMPARE(end, killedsave::End::Finished);
        sets.prepend(set(QStringLiteral("Front")));
        QCOMPARE(describe(readBack(folder()), 1), describe(sets));
        QCOMPARE(entries(folder()).size(), 1101);
    }

    // Six saved sets, the first removed and the others renamed, and the save killed after each of its steps in
    // turn: the next read gives exactly the sets before it or exactly those after it.
    void aKilledSaveGivesTheOldSetsOrTheNew()
    {
        const auto setsFrom = [](int first, const QString& user) {
            SetList sets;
            for (int i = first; i <= 6; ++i)
                sets.append(set(QStringLiteral("S%1").arg(i), {}, user, ""));
            return sets;
        };
        const QStringList before = describe(setsFrom(1, "old"));
        const QStringList after = describe(setsFrom(2, "new"));
        int killed = 0;
        for (int step = 1;; ++step) {
            const QString runFolder = m_dir->filePath(QStringLiteral("run%1/Permissions").arg(step));
            QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("run%1").arg(step))));
            // Saved by an earlier run, as a fresh start would find it.
            QCOMPARE(killedsave::runKilledAt(0, [&] { writeSetFolder(runFolder, withBuiltIn(setsFrom(1, "old"))); }),
                     killedsave::End::Finished);
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                SetList sets = readBack(runFolder);
                sets.removeAt(1);
                for (qsizetype i = 1; i < sets.size(); ++i)
                    sets[i]->user = QStringLiteral("new");
                writeSetFolder(runFolder, sets);
            });
            QVERIFY(end != killedsave::End::Failed);
            const QStringList read = describe(readBack(runFolder), 1);
            QVERIFY2(read == before || read == after,
                     qPrintable(QStringLiteral("killed at step %1: %2 sets read").arg(step).arg(read.size())));
            QVERIFY(writeSetFolder(runFolder, withBuiltIn(setsFrom(2, "new"))).isEmpty());
            QCOMPARE(entries(runFolder).size(), 5); // nothing a killed save left stays
            if (end == killedsave::End::Finished)
                break;
            ++killed;
        }
        QVERIFY(killed > 12);
    }
};

QTEST_GUILESS_MAIN(TestSetSaves)
#include "tst_setsaves.moc"
