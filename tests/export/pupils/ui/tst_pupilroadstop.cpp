// Stop pressed on the progress sheet during "Export…" of the pupil files and the folder tree, through the real main
// window: a class list imported through the import window, the kind set up, the run held at the start of a row and
// Stop pressed there, and the files, folders and alert that come of it.
#include "PupilWindowSupport.h"

#include "../../../accounts/RowGate.h"

#include "kit/CoopThread.h"

#include <QTemporaryDir>

#include <algorithm>

using namespace pupilswindow;
using pupilstest::tree;

class TestPupilRoadStop : public PupilRoadCase
{
    Q_OBJECT

private slots:
    void init() { prepareRun(); }

    void stopEndsTheRunAtTheNextRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("stopAfter");
        for (int kind : {TapwrightKind, LexidrillKind, FoldersKind}) {
            const char* name = kind == TapwrightKind ? "Tapwright" : kind == LexidrillKind ? "Lexidrill" : "folders";
            for (int rows : {1, 5})
                QTest::addRow("%s, Stop after %d rows", name, rows) << kind << rows;
        }
    }
    void stopEndsTheRunAtTheNextRow()
    {
        QFETCH(int, kind);
        QFETCH(int, stopAfter);
        // A class of twelve, every pupil in the chosen folder.
        QTemporaryDir lists;
        QByteArray file = "First Name\tLast Name\tPassword\tGroup(s)\n";
        for (int i = 1; i <= 12; ++i)
            file += QStringLiteral("Pupil\tNo%1\tpw-%1\t\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
        QVERIFY(pupilstest::writeFile(lists.filePath("class12.txt"), file));
        QVERIFY(importThroughTheWindow(lists.filePath("class12.txt"), classColumns()));
        QCOMPARE(Module1::numofusers, 12);
        setUpKind(kind, {});
        // The worker is held at the start of the row after them, and Stop is pressed there. The pupil files are made
        // and named on the pool ahead of the rows, so those of a few later rows may be there too, whole.
        rowgate::HeldRow gate(stopAfter + 1);
        exportTo(chosen());
        kit::Thread* worker = lastWorker(kind);
        QVERIFY(worker && worker->state() != kit::Thread::NotRunning);
        QVERIFY(gate.reached());
        const bool folders = kind == FoldersKind;
        QVERIFY(folders ? tree(chosen()).size() == stopAfter : tree(chosen()).size() >= stopAfter);
        ProgressBox* sheet = ProgressBox::existing();
        QVERIFY(sheet);
        sheet->PushButton1()->click();
        QVERIFY(!sheet->PushButton1()->isEnabled());
        gate.release();
        QVERIFY(runEnded(worker));
        // The rows before the Stop are done (and with the pupil files, those already handed over), the rest are not
        // begun, and the alert says what was written.
        const QStringList made = tree(chosen());
        const int count = folders ? stopAfter : std::max(int(made.size()), stopAfter);
        QStringList done;
        for (int i = 1; i <= count; ++i)
            done << fileName(kind, QStringLiteral("Pupil No%1").arg(i, 2, 10, QLatin1Char('0'))) +
                        (folders ? "/" : "");
        QCOMPARE(made, done);
        const QString what = count == 1 ? (folders ? "folder was made" : "pupil file was written")
                                        : (folders ? "folders were made" : "pupil files were written");
        QCOMPARE(alertsShown(),
                 QStringList{QString(folders ? "The folders export was stopped." : "The pupil export was stopped.") +
                             QStringLiteral(" | %1 %2 in “%3” before the stop; nothing was made for the rows after it.")
                                 .arg(count)
                                 .arg(what, chosen())});
    }
};

QTEST_MAIN(TestPupilRoadStop)
#include "tst_pupilroadstop.moc"
