#include "kit/SetSave.h"

#include "kit/AsideFile.h"
#include "kit/FileName.h"

#include "support/AsAccount.h"
#include "support/AsNobody.h"
#include "support/KilledSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kit;

namespace {

// Two administrators sharing a group folder, and their group; no one on the machine has these IDs.
constexpr uid_t AccountA = 64321;
constexpr uid_t AccountB = 64322;
constexpr gid_t Shared = 64330;

QByteArray encoded(const QString& path)
{
    return encodeFileName(path);
}

bool writeBytes(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray bytesOf(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

quint64 inodeOf(const QString& path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a reader finds in the folder, one "name: content" a saved item.
QString itemsIn(const QString& folder, UnfinishedSave* unfinished = nullptr)
{
    QStringList items;
    for (const SavedEntry& entry : readSavedEntries(folder, unfinished))
        items.append(shownFileName(entry.name) + QStringLiteral(": ") + QString::fromUtf8(entry.content));
    return items.join(u'|');
}

// A save of the folder: each put a name and its new content, each removal a name. "ok", or the error.
QString save(const QString& folder, const QList<std::pair<QString, QByteArray>>& puts, const QStringList& removals)
{
    SetSave set(folder);
    QString error;
    for (const auto& [name, content] : puts) {
        if (!set.stage(name, content, &error))
            return QStringLiteral("staging failed: ") + error;
    }
    for (const QString& name : removals)
        set.remove(name);
    return set.commit(&error) ? QStringLiteral("ok") : error;
}

QString asA(const std::function<QString()>& work)
{
    return asAccount(AccountA, Shared, {Shared}, work);
}

QString asB(const std::function<QString()>& work)
{
    return asAccount(AccountB, Shared, {Shared}, work);
}

// Becomes account B inside a forked child that must still die with the test (a change of account clears that).
void becomeB()
{
    const gid_t groups[] = {Shared};
    if (::setgroups(1, groups) != 0 || ::setresgid(Shared, Shared, Shared) != 0 ||
        ::setresuid(AccountB, AccountB, AccountB) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        ::_exit(4);
    ::umask(002);
}

QByteArray hex(const QByteArray& name)
{
    return name.toHex();
}

} // namespace

// A folder of saved items saved as a whole, where other accounts may write too: a journal or a file another account
// put there is never carried out, a step that fails undoes the save and says so, and a reader always finds the
// items before a save or those after it.
class TestSetSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->filePath(QStringLiteral("Permissions")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(::chmod(encoded(m_dir->path()).constData(), 0755) == 0);
    }
    void cleanup() { m_dir.reset(); }

    // Another account that may write the folder plants a journal (or swaps a file root's own journal names): root's
    // next read carries none of it out. It keeps the journal under another name, says why, and reads the items as
    // they stand; a root file outside the folder that the journal names is untouched.
    void anotherAccountsJournalIsNotCarriedOut_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("why");
        QTest::newRow("a journal of the first form naming a root file outside")
            << "outside"
            << "it belongs to another account (user ID 64321)";
        QTest::newRow("a journal naming the folder's own entries") << "own entries"
                                                                   << "it belongs to another account (user ID 64321)";
        QTest::newRow("a link to a journal of root's at the journal's name") << "link"
                                                                             << "it is a link";
        QTest::newRow("root's own journal, the file it names swapped")
            << "swapped"
            << "“.001-Lab.kav-x-1-abcdefgh.aside”, which it names, belongs to another account (user "
               "ID 64321)";
    }
    void anotherAccountsJournalIsNotCarriedOut()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        QFETCH(QString, plant);
        QFETCH(QString, why);
        QCOMPARE(save(folder(), {{"001-Lab", "name=Lab\n"}, {"002-Staff", "name=Staff\n"}}, {}), "ok");
        QVERIFY(::chmod(encoded(folder()).constData(), 0777) == 0);
        const QString rootOnly = m_dir->filePath(QStringLiteral("root only"));
        QVERIFY(QDir().mkpath(rootOnly));
        QVERIFY(::chmod(encoded(rootOnly).constData(), 0700) == 0);
        const QString passwd = rootOnly + QStringLiteral("/passwd");
        QVERIFY(writeBytes(passwd, "root:x:0:0:root:/root:/bin/bash\n"));
        const QString journal = folder() + u'/' + QString::fromLatin1(SetSaveJournalName);
        const QString staged = folder() + QStringLiteral("/.001-Lab.kav-x-1-abcdefgh.aside");

        if (plant == QLatin1String("swapped") || plant == QLatin1String("link")) {
            // What a killed save of root's leaves: its file aside and its journal (for the link, in another folder).
            QVERIFY(writeBytes(staged, "name=Lab edited\n"));
            QVERIFY(writeBytes(plant == QLatin1String("link") ? rootOnly + QStringLiteral("/journal") : journal,
                               "kavrelund saved set 2\nput " + hex(encoded(QFileInfo(staged).fileName())) + ' ' +
                                   hex("001-Lab") + " - " + QByteArray::number(inodeOf(staged)) + '\n'));
        }
        const QString planted = asA([&] {
            if (plant == QLatin1String("outside")) {
                const QString aside = folder() + QStringLiteral("/.passwd.ab12cd34.aside");
                if (!writeBytes(aside, "root::0:0:planted:/root:/bin/bash\n"))
                    return QStringLiteral("no aside file");
                return writeBytes(journal, "kavrelund saved set 1\nput " + hex(encoded(aside)) + ' ' +
                                               hex(encoded(passwd)) + '\n')
                           ? QStringLiteral("planted")
                           : QStringLiteral("no journal");
            }
            if (plant == QLatin1String("own entries")) {
                if (!writeBytes(staged, "name=Planted\n"))
                    return QStringLiteral("no aside file");
                return writeBytes(journal, "kavrelund saved set 2\nput " + hex(encoded(QFileInfo(staged).fileName())) +
                                               ' ' + hex("001-Lab") + " - " + QByteArray::number(inodeOf(staged)) +
                                               '\n')
                           ? QStringLiteral("planted")
                           : QStringLiteral("no journal");
            }
            if (plant == QLatin1String("link"))
                return QFile::link(m_dir->filePath("root only/journal"), journal) ? QStringLiteral("planted")
                                                                                  : QStringLiteral("no link");
            // The file aside root's journal names, swapped for one of this account's own.
            return ::unlink(encoded(staged).constData()) == 0 && writeBytes(staged, "name=Planted\n")
                       ? QStringLiteral("planted")
                       : QStringLiteral("no swap");
        });
        QCOMPARE(planted, QStringLiteral("planted"));

        UnfinishedSave unfinished;
        QCOMPARE(itemsIn(folder(), &unfinished), QStringLiteral("001-Lab: name=Lab\n|002-Staff: name=Staff\n"));
        QCOMPARE(int(unfinished.outcome), int(UnfinishedSave::Outcome::SetAside));
        QCOMPARE(unfinished.reason, why);
        QCOMPARE(unfinished.entry, QString::fromLatin1(SetSaveJournalName));
        QVERIFY(unfinished.keptAs.startsWith(QStringLiteral(".saved-set.not-carried-out.")));
        QVERIFY(QFileInfo(folder() + u'/' + unfinished.keptAs).exists() ||
                QFileInfo(folder() + u'/' + unfinished.keptAs).isSymLink());
        QVERIFY(!QFileInfo(journal).exists() && !QFileInfo(journal).isSymLink());
        QCOMPARE(bytesOf(passwd), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
        QCOMPARE(bytesOf(folder() + "/001-Lab"), QByteArray("name=Lab\n"));

        QString message;
        QString explanation;
        QVERIFY(unfinishedSaveAlert(unfinished, folder(), &message, &explanation));
        QCOMPARE(message, QStringLiteral("An unfinished save was not carried out"));
        QVERIFY2(explanation.contains(folder() + u'/' + QString::fromLatin1(SetSaveJournalName)) &&
                     explanation.contains(why) && explanation.contains(unfinished.keptAs),
                 qPrintable(explanation));
        // A save goes on as usual afterwards, and what was set aside stays for the administrator to look at.
        QCOMPARE(save(folder(), {{"001-Lab", "name=Lab\nuser=u\n"}}, {"002-Staff"}), "ok");
        QCOMPARE(itemsIn(folder()), QStringLiteral("001-Lab: name=Lab\nuser=u\n"));
        QVERIFY(entries(folder()).contains(unfinished.keptAs));
    }

    // In a group folder with the sticky bit, an administrator may not rename or remove a colleague's files. Such a
    // step fails only after the save counts as made; the save is then undone at once and fails naming the file: the
    // folder holds the items as before, and nothing is left aside.
    void aStepThatFailsUndoesTheSave_data()
    {
        QTest::addColumn<QStringList>("putNames");
        QTest::addColumn<QStringList>("removals");
        QTest::addColumn<QString>("error");
        QTest::newRow("a colleague's file replaced")
            << QStringList{"001-One"} << QStringList{} << "001-One: Operation not permitted";
        QTest::newRow("renamed: a new file, the colleague's removed")
            << QStringList{"001-Uno"} << QStringList{"001-One"} << "001-One: Operation not permitted";
        QTest::newRow("a file added, then a colleague's replaced")
            << QStringList{"004-Four", "002-Two"} << QStringList{} << "002-Two: Operation not permitted";
        QTest::newRow("two renamed") << QStringList{"001-Uno", "002-Dos"} << QStringList{"001-One", "002-Two"}
                                     << "001-One: Operation not permitted";
    }
    void aStepThatFailsUndoesTheSave()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as two accounts");
        QFETCH(QStringList, putNames);
        QFETCH(QStringList, removals);
        QFETCH(QString, error);
        QVERIFY(::chown(encoded(folder()).constData(), 0, Shared) == 0);
        QVERIFY(::chmod(encoded(folder()).constData(), 03775) == 0);
        QCOMPARE(asA([&] {
                     ::umask(002);
                     return save(folder(), {{"001-One", "1\n"}, {"002-Two", "2\n"}, {"003-Three", "3\n"}}, {});
                 }),
                 QStringLiteral("ok"));
        const QString before = QStringLiteral("001-One: 1\n|002-Two: 2\n|003-Three: 3\n");
        const QStringList namesBefore = entries(folder());
        QCOMPARE(asB([&] {
                     ::umask(002);
                     QList<std::pair<QString, QByteArray>> puts;
                     for (const QString& name : putNames)
                         puts.append({name, "new " + name.toUtf8() + '\n'});
                     return save(folder(), puts, removals);
                 }),
                 error);
        QCOMPARE(asB([&] { return itemsIn(folder()); }), before);
        QCOMPARE(entries(folder()), namesBefore);
        QCOMPARE(itemsIn(folder()), before);
    }

    // The same save of B's in the sticky folder, killed after each of its steps in turn (while it is made, while it
    // is undone): B's next read finishes what the kill left, and finds the items as they were.
    void aSaveKilledWhileUndoneGivesTheItemsBefore()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as two accounts");
        const QString before = QStringLiteral("001-One: 1\n|002-Two: 2\n|003-Three: 3\n");
        int killed = 0;
        for (int step = 1;; ++step) {
            const QString run = m_dir->filePath(QStringLiteral("run%1").arg(step));
            QVERIFY(QDir().mkpath(run));
            QVERIFY(::chown(encoded(run).constData(), 0, Shared) == 0);
            QVERIFY(::chmod(encoded(run).constData(), 03775) == 0);
            QCOMPARE(asA([&] {
                         ::umask(002);
                         return save(run, {{"001-One", "1\n"}, {"002-Two", "2\n"}, {"003-Three", "3\n"}}, {});
                     }),
                     QStringLiteral("ok"));
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                becomeB();
                if (save(run, {{"001-Uno", "new 1\n"}, {"002-Two", "new 2\n"}, {"004-Four", "new 4\n"}}, {"001-One"}) ==
                    QLatin1String("ok"))
                    ::_exit(5);
            });
            QVERIFY(end != killedsave::End::Failed);
            QCOMPARE(asB([&] { return itemsIn(run); }), before);
            QVERIFY2(!entries(run).contains(QString::fromLatin1(SetSaveJournalName)),
                     qPrintable(QString::number(step)));
            if (end == killedsave::End::Finished)
                break;
            ++killed;
        }
        // Three files staged, the journal, the new file, the journal marked for undoing, two steps undone, its end.
        QVERIFY(killed >= 8);
    }

    // Root's save killed after each of its steps, in a folder an ordinary account may read but not write: that
    // account's start can neither finish nor undo the save, and reads exactly what root's next start will read,
    // the items before the save or those after it.
    void aSaveThatCannotBeFinishedIsReadAsItsSave()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        const QString before = QStringLiteral("001-One: 1\n|002-Two: 2\n|003-Three: 3\n");
        const QString after = QStringLiteral("001-Uno: new 1\n|002-Two: new 2\n|004-Four: new 4\n");
        int pending = 0;
        for (int step = 1;; ++step) {
            const QString run = m_dir->filePath(QStringLiteral("run%1").arg(step));
            QVERIFY(QDir().mkpath(run));
            QVERIFY(::chmod(encoded(run).constData(), 0755) == 0);
            QCOMPARE(save(run, {{"001-One", "1\n"}, {"002-Two", "2\n"}, {"003-Three", "3\n"}}, {}), "ok");
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                save(run, {{"001-Uno", "new 1\n"}, {"002-Two", "new 2\n"}, {"004-Four", "new 4\n"}},
                     {"001-One", "003-Three"});
            });
            QVERIFY(end != killedsave::End::Failed);
            const QString seen = asNobody([&] {
                UnfinishedSave unfinished;
                const QString items = itemsIn(run, &unfinished);
                return QString::number(int(unfinished.outcome)) + u'#' + items;
            });
            const QString items = seen.section(u'#', 1);
            QVERIFY2(items == before || items == after, qPrintable(QStringLiteral("step %1: %2").arg(step).arg(seen)));
            pending += seen.startsWith(QString::number(int(UnfinishedSave::Outcome::Pending)));
            QCOMPARE(itemsIn(run), items);
            if (end == killedsave::End::Finished)
                break;
        }
        QVERIFY(pending > 4);
    }

    // Root's own save killed after its journal and its first two files put in place, and the journal then given a
    // second name (a hard link another account may have made): it is set aside like another account's, and the
    // reader finds the items before the save, not some of each; what it had put in place is named and kept aside.
    void aJournalWithASecondNameIsSetAsideWhole()
    {
        const QString before = QStringLiteral("001-One: 1\n|002-Two: 2\n|003-Three: 3\n");
        QCOMPARE(save(folder(), {{"001-One", "1\n"}, {"002-Two", "2\n"}, {"003-Three", "3\n"}}, {}), "ok");
        // Three files staged, the journal, 001-Uno put in place, 002-Two moved aside and its new file put in place.
        QCOMPARE(killedsave::runKilledAt(
                     7,
                     [&] {
                         save(folder(), {{"001-Uno", "new 1\n"}, {"002-Two", "new 2\n"}, {"004-Four", "new 4\n"}},
                              {"001-One", "003-Three"});
                     }),
                 killedsave::End::Killed);
        const QString journal = folder() + u'/' + QString::fromLatin1(SetSaveJournalName);
        QVERIFY(::link(encoded(journal).constData(), encoded(m_dir->filePath("second name")).constData()) == 0);
        UnfinishedSave unfinished;
        QCOMPARE(itemsIn(folder(), &unfinished), before);
        QCOMPARE(int(unfinished.outcome), int(UnfinishedSave::Outcome::SetAside));
        QCOMPARE(unfinished.reason, QStringLiteral("it has another name besides this one"));
        QString message;
        QString explanation;
        QVERIFY(unfinishedSaveAlert(unfinished, folder(), &message, &explanation));
        QVERIFY2(explanation.contains("were read as they were before that save. What that save had already put in "
                                      "their place was set aside and not read: “001-Uno” (now "
                                      "“.001-Uno.not-carried-out.") &&
                     explanation.contains("“002-Two” (now “.002-Two.not-carried-out."),
                 qPrintable(explanation));
        QCOMPARE(itemsIn(folder()), before);
        QCOMPARE(save(folder(), {{"001-One", "1 again\n"}}, {}), "ok");
        QCOMPARE(itemsIn(folder()), QStringLiteral("001-One: 1 again\n|002-Two: 2\n|003-Three: 3\n"));
    }

    // B's save in a group folder with the sticky bit, killed after each of its steps in turn. A may move none of B's
    // files there: A's start leaves B's journal where it is and still reads the items before B's save, and A's save
    // is refused while that journal stays; root's start then takes B's save back and reads the same items.
    void aColleaguesSaveInAStickyFolderIsReadAsBefore()
    {
        const QString before = QStringLiteral("001-One: 1\n|002-Two: 2\n|003-Three: 3\n");
        int journalsKept = 0;
        for (int step = 1;; ++step) {
            const QString run = m_dir->filePath(QStringLiteral("run%1").arg(step));
            QVERIFY(QDir().mkpath(run));
            QVERIFY(::chown(encoded(run).constData(), 0, Shared) == 0);
            QVERIFY(::chmod(encoded(run).constData(), 03775) == 0);
            QCOMPARE(asA([&] {
                         ::umask(002);
                         return save(run, {{"001-One", "1\n"}, {"002-Two", "2\n"}, {"003-Three", "3\n"}}, {});
                     }),
                     QStringLiteral("ok"));
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                becomeB();
                save(run, {{"001-Uno", "new 1\n"}, {"004-Four", "new 4\n"}, {"002-Two", "new 2\n"}}, {"001-One"});
            });
            QVERIFY(end != killedsave::End::Failed);
            const QString journal = run + u'/' + QString::fromLatin1(SetSaveJournalName);
            const QString seenByA = asA([&] {
                ::umask(002);
                const QString first = itemsIn(run);
                const QString saved = save(run, {{"003-Three", "3\n"}}, {});
                return first + u'#' + saved + u'#' + itemsIn(run);
            });
            QCOMPARE(seenByA.section(u'#', 0, 0), before);
            QCOMPARE(seenByA.section(u'#', 2, 2), before);
            if (QFileInfo::exists(journal)) {
                ++journalsKept;
                QVERIFY2(seenByA.section(u'#', 1, 1).contains("a save this account may not carry out, is in the way"),
                         qPrintable(seenByA));
            }
            QCOMPARE(itemsIn(run), before);
            QVERIFY(!QFileInfo::exists(journal));
            if (end == killedsave::End::Finished)
                break;
        }
        QVERIFY(journalsKept >= 2);
    }

    // A save left unfinished that cannot be finished (its file would go where a folder is) stays for a later start:
    // a save that only removes an item does not write its own journal over it, and fails saying so.
    void aSaveThatOnlyRemovesLeavesAnUnfinishedOne()
    {
        QVERIFY(writeBytes(folder() + "/001-A", "a\n"));
        QVERIFY(writeBytes(folder() + "/002-B", "b\n"));
        QVERIFY(QDir().mkpath(folder() + "/003-Dir"));
        QVERIFY(writeBytes(folder() + "/003-Dir/inside", "x"));
        const QString staged = folder() + "/.003-Dir.ab12cd34.aside";
        QVERIFY(writeBytes(staged, "new\n"));
        const QByteArray base = encoded(QFileInfo(folder()).absoluteFilePath());
        const QString journal = folder() + u'/' + QString::fromLatin1(SetSaveJournalName);
        const QByteArray text = "kavrelund saved set 1\nput " + hex(encoded(QFileInfo(staged).absoluteFilePath())) +
                                ' ' + hex(base + "/003-Dir") + '\n';
        QVERIFY(writeBytes(journal, text));
        UnfinishedSave unfinished;
        QCOMPARE(itemsIn(folder(), &unfinished), QStringLiteral("001-A: a\n|002-B: b\n|003-Dir: new\n"));
        QCOMPARE(int(unfinished.outcome), int(UnfinishedSave::Outcome::Pending));
        const QString saved = save(folder(), {}, {"001-A"});
        QVERIFY2(saved.contains("an earlier save, is still to be finished"), qPrintable(saved));
        QCOMPARE(bytesOf(journal), text);
        QCOMPARE(itemsIn(folder()), QStringLiteral("001-A: a\n|002-B: b\n|003-Dir: new\n"));
    }

    // A journal an earlier version of the program left, naming the files of this folder by their paths, is
    // finished.
    void aJournalOfTheFirstFormIsFinished()
    {
        QVERIFY(writeBytes(folder() + "/001-Old", "old\n"));
        QVERIFY(writeBytes(folder() + "/002-Gone", "gone\n"));
        const QString staged = folder() + "/.001-Old.ab12cd34.aside";
        QVERIFY(writeBytes(staged, "new\n"));
        const QByteArray base = encoded(QFileInfo(folder()).absoluteFilePath());
        QVERIFY(writeBytes(folder() + u'/' + QString::fromLatin1(SetSaveJournalName),
                           "kavrelund saved set 1\nput " + hex(encoded(QFileInfo(staged).absoluteFilePath())) + ' ' +
                               hex(base + "/001-Old") + "\nremove " + hex("002-Gone") + '\n'));
        UnfinishedSave unfinished;
        QCOMPARE(itemsIn(folder(), &unfinished), QStringLiteral("001-Old: new\n"));
        QCOMPARE(int(unfinished.outcome), int(UnfinishedSave::Outcome::Finished));
        QCOMPARE(entries(folder()), QStringList{"001-Old"});
    }

    // Names are bytes; a FIFO, a folder or a dangling link at an item's name is no item and keeps no reader waiting.
    void theReaderTakesRegularFilesByTheirBytes()
    {
        const QString latin1 = decodeFileName("001-caf\xE9");
        QVERIFY(writeBytes(folder() + u'/' + latin1, "name=caf\xC3\xA9\n"));
        QVERIFY(::mkfifo(encoded(folder() + "/002-FIFO").constData(), 0644) == 0);
        QVERIFY(QDir().mkpath(folder() + "/003-Folder"));
        QVERIFY(QFile::link(m_dir->filePath("nowhere"), folder() + "/004-Dangling"));
        QVERIFY(writeBytes(m_dir->filePath("linked"), "linked\n"));
        QVERIFY(QFile::link(m_dir->filePath("linked"), folder() + "/005-Link"));
        const QList<SavedEntry> read = readSavedEntries(folder());
        QCOMPARE(read.size(), 2);
        QCOMPARE(encoded(read.at(0).name), QByteArray("001-caf\xE9"));
        QCOMPARE(read.at(0).content, QByteArray("name=caf\xC3\xA9\n"));
        QCOMPARE(read.at(1).name, QStringLiteral("005-Link"));
        // A save under the same bytes replaces that very file.
        QCOMPARE(save(folder(), {{latin1, "name=again\n"}}, {}), "ok");
        QCOMPARE(bytesOf(folder() + u'/' + latin1), QByteArray("name=again\n"));
    }
};

QTEST_GUILESS_MAIN(TestSetSave)
#include "tst_setsave.moc"
