#include "PermissionsTestSupport.h"

#include "accounts/Module1.h"
#include "kit/Places.h"
#include "support/KilledSave.h"
#include "tools/permissions/SetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace permissionstool;
using namespace permissionstest;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The names of the sets after the built-in one, a changed user shown after the name ("B'").
QStringList namesOf(const SetList& sets)
{
    QStringList names;
    for (qsizetype i = 1; i < sets.size(); ++i)
        names.append(sets.at(i)->name + (sets.at(i)->user == QLatin1String("changed") ? QStringLiteral("'") : ""));
    return names;
}

} // namespace

// Two installs of the program, each with its own Preferences folder, whose "Permissions" are one folder through
// links, both running: each reads the sets at its start and saves its own list at its quit. A save removes only the
// sets its install read and the administrator removed; what the other install saved since stays, and the next start
// shows it; no start reads a set twice, whichever install saved last and wherever a save was killed.
class TestSetSharedFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_first;
    QString m_second;
    QString m_shared;

    // Makes the program the install in application: its Preferences folder is the one beside it.
    static void install(const QString& application)
    {
        kit::places::setOverride(kit::places::Place::ApplicationFolder, application);
    }
    // The start of the install in application: the sets it reads.
    static SetList start(const QString& application)
    {
        install(application);
        SetList sets = withBuiltIn();
        bpRead(sets);
        return sets;
    }
    // Its quit: the sets saved, with no alert.
    static void quit(const QString& application, const SetList& sets)
    {
        install(application);
        bpWrite(sets);
        QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
    }
    // Two installs on one folder, their own "Permissions" links to it (or the second's a link to the first's own
    // folder), the folder holding the sets A and B, each with a file of its own, and a file that holds no set.
    void makeInstalls(const QString& run, bool bothLinked)
    {
        m_first = m_dir->filePath(run + QStringLiteral("/one"));
        m_second = m_dir->filePath(run + QStringLiteral("/two"));
        m_shared = bothLinked ? m_dir->filePath(run + QStringLiteral("/shared"))
                              : m_first + QStringLiteral("/Preferences/Permissions");
        QVERIFY(QDir().mkpath(m_shared) && QDir().mkpath(m_first + "/Preferences") &&
                QDir().mkpath(m_second + "/Preferences"));
        if (bothLinked)
            QVERIFY(QFile::link(m_shared, m_first + "/Preferences/Permissions"));
        QVERIFY(QFile::link(m_shared, m_second + "/Preferences/Permissions"));
        put(m_shared + "/001-A", "name=A\n");
        put(m_shared + "/002-B", "name=B\n");
        put(m_shared + "/notes.txt", "no set here\n");
    }

private slots:
    void init()
    {
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::clearOverrides();
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        Module1::quitting = false;
        m_dir.reset();
    }

    // Both installs start; the first adds C and D, the second puts Z in the place of A; each quits, in both orders.
    // Each install's save stands: the second's Z in A's place, and the first's C and D, which the second never saw;
    // every start after, through either folder, reads that, each set once; the file that holds no set stays.
    void eachInstallsSaveStands_data()
    {
        QTest::addColumn<bool>("bothLinked");
        QTest::addColumn<bool>("secondSavesLast");
        QTest::newRow("both linked, the second saves last") << true << true;
        QTest::newRow("both linked, the first saves last") << true << false;
        QTest::newRow("one a link to the other, the second saves last") << false << true;
        QTest::newRow("one a link to the other, the first saves last") << false << false;
    }

    void eachInstallsSaveStands()
    {
        QFETCH(bool, bothLinked);
        QFETCH(bool, secondSavesLast);
        makeInstalls(QStringLiteral("run"), bothLinked);
        SetList firstSets = start(m_first);
        SetList secondSets = start(m_second);
        QCOMPARE(namesOf(firstSets), (QStringList{"A", "B"}));
        firstSets.append(set("C"));
        firstSets.append(set("D"));
        secondSets[1] = set("Z");
        if (secondSavesLast) {
            quit(m_first, firstSets);
            quit(m_second, secondSets);
        } else {
            quit(m_second, secondSets);
            quit(m_first, firstSets);
        }
        for (const QString& application : {m_first, m_second})
            QCOMPARE(namesOf(start(application)), (QStringList{"Z", "B", "C", "D"}));
        QVERIFY(entries(m_shared).contains(QStringLiteral("notes.txt")));
    }

    // The second install puts Z in front, which moves A and B to new numbers; the first, which read A and B before,
    // leaves its list as it was, changes B, removes B or adds C, and saves, before or after the second. No start
    // reads a set twice (the first's files under the old numbers beside the second's under the new gave A Z A B B):
    // a set the first left as it was goes where the second put it, a change of the first replaces it there, a
    // removal removes it there.
    void aSetTheOtherInstallMovedIsReadOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("secondSavesLast");
        QTest::addColumn<QStringList>("read");
        for (const bool last : {false, true}) {
            const char* order = last ? ", the second saves last" : ", the first saves last";
            QTest::addRow("left as it was%s", order) << "none" << last << QStringList{"Z", "A", "B"};
            QTest::addRow("B changed%s", order) << "change" << last << QStringList{"Z", "A", "B'"};
            QTest::addRow("B removed%s", order) << "remove" << last << QStringList{"Z", "A"};
            QTest::addRow("C added%s", order) << "add" << last << QStringList{"Z", "A", "B", "C"};
        }
    }

    void aSetTheOtherInstallMovedIsReadOnce()
    {
        QFETCH(QString, change);
        QFETCH(bool, secondSavesLast);
        QFETCH(QStringList, read);
        makeInstalls(QStringLiteral("run"), true);
        SetList firstSets = start(m_first);
        SetList secondSets = start(m_second);
        secondSets.insert(1, set("Z"));
        if (change == QLatin1String("change"))
            firstSets[2]->user = QStringLiteral("changed");
        else if (change == QLatin1String("remove"))
            firstSets.removeAt(2);
        else if (change == QLatin1String("add"))
            firstSets.append(set("C"));
        if (secondSavesLast) {
            quit(m_first, firstSets);
            quit(m_second, secondSets);
        } else {
            quit(m_second, secondSets);
            quit(m_first, firstSets);
        }
        for (const QString& application : {m_first, m_second})
            QCOMPARE(namesOf(start(application)), read);
    }

    // Both installs add a set C at the same place; the first saves first. The second's save never replaces the
    // first's file: the very same set is read once, a different one goes beside it under a number of its own and
    // both are read.
    void aSetTheOtherInstallSavedAtTheSameNameStays_data()
    {
        QTest::addColumn<bool>("same");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("the same set") << true << QStringList{"A", "B", "C"};
        QTest::newRow("another set of that name") << false << QStringList{"A", "B", "C", "C'"};
    }

    void aSetTheOtherInstallSavedAtTheSameNameStays()
    {
        QFETCH(bool, same);
        QFETCH(QStringList, read);
        makeInstalls(QStringLiteral("run"), true);
        SetList firstSets = start(m_first);
        SetList secondSets = start(m_second);
        firstSets.append(set("C"));
        secondSets.append(set("C", {}, same ? Whoami : QStringLiteral("changed")));
        quit(m_first, firstSets);
        quit(m_second, secondSets);
        for (const QString& application : {m_first, m_second})
            QCOMPARE(namesOf(start(application)), read);
    }

    // Two sets of one name, X with user a and X with user b. The second install removes the first X, which moves
    // the other to its number; the first install, which read both, changes the first X and saves after the second.
    // The X the second moved keeps its file, and the first's change goes beside it: neither is lost.
    void twoSetsOfOneNameKeepTheirFiles()
    {
        makeInstalls(QStringLiteral("run"), true);
        QVERIFY(QFile::remove(m_shared + "/001-A") && QFile::remove(m_shared + "/002-B"));
        put(m_shared + "/001-X", "name=X\nuser=a\n");
        put(m_shared + "/002-X", "name=X\nuser=b\n");
        SetList firstSets = start(m_first);
        SetList secondSets = start(m_second);
        QCOMPARE(firstSets.size(), 3);
        secondSets.removeAt(1);
        firstSets[1]->user = QStringLiteral("changed");
        quit(m_second, secondSets);
        quit(m_first, firstSets);
        QStringList users;
        for (const auto& read : start(m_first).mid(1))
            users.append(read->name + '/' + read->user);
        QCOMPARE(users, (QStringList{"X/b", "X/changed"}));
    }

    // The second install's save (Z put in front, moving A and B) killed after each of its steps in turn, then the
    // first install's save (C added); and the first's save killed at each step after the second's whole save. Each
    // start reads the sets of whole saves, each once: Z is there exactly when the second's save counted, C exactly
    // when the first's did.
    void aKilledSaveOfEitherInstallLeavesNoSetTwice_data()
    {
        QTest::addColumn<bool>("secondKilled");
        QTest::newRow("the second's save killed") << true;
        QTest::newRow("the first's save killed") << false;
    }

    void aKilledSaveOfEitherInstallLeavesNoSetTwice()
    {
        QFETCH(bool, secondKilled);
        int killed = 0;
        for (int step = 1;; ++step) {
            makeInstalls(QStringLiteral("run%1").arg(step), true);
            SetList firstSets = start(m_first);
            SetList secondSets = start(m_second);
            secondSets.insert(1, set("Z"));
            firstSets.append(set("C"));
            const auto killedAt = [&](const QString& application, const SetList& sets) {
                return killedsave::runKilledAt(step, [&] {
                    install(application);
                    bpWrite(sets);
                });
            };
            killedsave::End end;
            if (secondKilled) {
                end = killedAt(m_second, secondSets);
                quit(m_first, firstSets);
            } else {
                quit(m_second, secondSets);
                end = killedAt(m_first, firstSets);
            }
            QVERIFY(end != killedsave::End::Failed);
            const QStringList read = namesOf(start(m_first));
            const QList<QStringList> whole = secondKilled ? QList<QStringList>{{"A", "B", "C"}, {"Z", "A", "B", "C"}}
                                                          : QList<QStringList>{{"Z", "A", "B"}, {"Z", "A", "B", "C"}};
            QVERIFY2(whole.contains(read),
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(read.join(QLatin1Char(' ')))));
            QCOMPARE(namesOf(start(m_second)), read);
            if (end == killedsave::End::Finished) {
                QCOMPARE(read, whole.last());
                break;
            }
            ++killed;
        }
        QVERIFY(killed >= 4);
    }
};

QTEST_GUILESS_MAIN(TestSetSharedFolder)
#include "tst_setsharedfolder.moc"
