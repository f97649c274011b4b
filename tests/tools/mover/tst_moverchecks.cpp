/*
 * Runs the Mover's worker from start to end on real folders in a temporary directory, keeping the
 * duplicate checks that pooltest::run switches off. Each test sets its options in m_values, fills
 * the users with table(), builds the homes with makeTree() and then calls Event_Run(). The result
 * is read from the run's end state, the report texts and the files on disk.
 */
#include "MoverTestSupport.h"
#include "accounts/RowLoop.h"
#include "duplicates/InternalChecks.h"
#include "tools/mover/ThreadM.h"

#include <QTemporaryDir>
#include <QTest>

// The run with its own internal duplicate checks over the duplicate options the window installs: a conflict stops
// the run before anything is paired, and numbers appended by the checks take part in the matching.
class TestMoverChecks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The installed options work on this object itself: a flag set after init() still reaches the
    // run, and the checks' report comes back here.
    dupcheck::OptionValues m_values;


    // Call this before makeTree(), since it deletes both roots. Rows count from 1 and names from
    // 0, so row 1 takes names.at(0).
    void table(const QStringList& names)
    {
        sizeTable(int(names.size()));
        for (int r = 1; r <= Module1::numofusers; ++r) {
            UsersModule::iusername[r] = names.at(r - 1);
            UsersModule::ishortname[r] = names.at(r - 1);
            UsersModule::fullname[r] = QString("Person %1").arg(r);
        }
        Module1::hasusers = true;
        removeAll(m_dir.path() + "/Old");
        removeAll(m_dir.path() + "/New");
        Module1::sf = kit::FolderItem(m_dir.path() + "/Old");
        Module1::df = kit::FolderItem(m_dir.path() + "/New");
    }

private slots:
    void init()
    {
        freshMover();
        Module1::setEventPump([] {});
        Module1::dupinfo = "No export or preview done yet.";
        m_values = dupcheck::OptionValues();
        dupcheck::installWindowOptions(dupcheck::optionsOf(m_values));
    }
    void cleanup() { dupcheck::installWindowOptions({}); }

    void aConflictStopsTheRunSilently()
    {
        // The two names differ only in case, which must already count as a conflict.
        table({"sam", "Sam"});
        makeTree(m_dir.path(), {"f Old/sam/Documents/a.txt", "d New/sam"});
        ThreadM t;
        t.Event_Run();
        QCOMPARE(t.result(), movertool::RunEnd::Duplicates);
        QVERIFY(MoverModule::Details.isEmpty());
        QVERIFY(MoverModule::InterfaceToggle.isEmpty());
        QCOMPARE(m_values.reportsShown, 1);
        QVERIFY2(m_values.shownReport.contains("Username: sam", Qt::CaseInsensitive),
                 qPrintable(shown(m_values.shownReport)));
        QVERIFY(!QFile::exists(m_dir.path() + "/New/sam/Documents"));
    }

    void numbersAppendedByTheCheckArePaired()
    {
        m_values.appendNumbers = true;
        table({"sam", "sam"});
        // Both sam1 homes exist beforehand, so b.txt arrives only if row 2 is renamed from sam to
        // sam1.
        makeTree(m_dir.path(), {"f Old/sam/Documents/a.txt", "f Old/sam1/Documents/b.txt", "d New/sam", "d New/sam1"});
        ThreadM t;
        t.Event_Run();
        QCOMPARE(t.result(), movertool::RunEnd::Completed);
        QCOMPARE(UsersModule::username.mid(1), QStringList({"sam", "sam1"}));
        QVERIFY(QFile::exists(m_dir.path() + "/New/sam/Documents/a.txt"));
        QVERIFY(QFile::exists(m_dir.path() + "/New/sam1/Documents/b.txt"));
        QVERIFY(!MoverModule::Details.contains("not matched"));
    }
};

QTEST_GUILESS_MAIN(TestMoverChecks)
#include "tst_moverchecks.moc"
