/*
 * Runs the kit's dialogs with no user present. Answers are staged beforehand, each dialog call
 * takes the next one of its kind and is logged as a request, and in unattended mode a call with no
 * answer counts as cancelled. These three pieces of state are global, so init() resets them before
 * each test. The two alert tests switch unattended mode off and click the real message box from a
 * timer.
 */
#include "kit/FileType.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace dlg = kit::dialogs;

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        dlg::clearStaged();
        dlg::clearRequests();
        dlg::setUnattended(true);
    }

    void stagedAnswersAreUsedOnceInOrderByKind()
    {
        dlg::stageSaveFile("/tmp/out.txt");
        dlg::stageOpenFile("/tmp/first.csv");
        dlg::stageOpenFile("/tmp/second.csv");
        dlg::stageFolder("/tmp/folder");
        dlg::stageMessageButton(1);
        // The save answer was staged first, yet this call gets the first open answer: each kind
        // has its own order.
        QCOMPARE(dlg::getOpenFile(nullptr, "Open", "special/any"), QString("/tmp/first.csv"));
        QCOMPARE(dlg::selectFolder(nullptr, "Folder"), QString("/tmp/folder"));
        QCOMPARE(dlg::getOpenFile(nullptr, "Open", "special/any"), QString("/tmp/second.csv"));
        QCOMPARE(dlg::getSaveFile(nullptr, "Save", "text", "Users.txt"), QString("/tmp/out.txt"));
        QCOMPARE(dlg::messageBox(nullptr, dlg::Icon::Caution, "Replace?", "", {"Cancel", "Replace"}), 1);
        QCOMPARE(dlg::stagedCount(), 0);
        // Nothing staged: unattended dialogs answer Cancel.
        QCOMPARE(dlg::getOpenFile(nullptr, "Open", "special/any"), QString());
        const auto asked = dlg::requests();
        // Six calls were made, and the one that found no answer is logged too. Entry 3 is the save
        // dialog, entry 4 the message box.
        QCOMPARE(asked.size(), 6);
        QCOMPARE(asked[3].detail, QString("Users.txt"));
        QCOMPARE(asked[4].buttons, QStringList({"Cancel", "Replace"}));
    }

    // An alert the user sees bears the program's name as its title.
    void anAlertIsTitledWithTheProgramsName()
    {
        dlg::setUnattended(false);
        QCoreApplication::setApplicationName("Kavrelund");
        QString title;
        // The timer must be set before messageBox(), which blocks until it is answered; it fires
        // in the box's own event loop. The title is read before the click, because the box is
        // finished after it.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            box->buttons().first()->click();
        });
        dlg::messageBox(nullptr, dlg::Icon::Note, "Done.", "", {"OK"});
        dlg::setUnattended(true);
        QCOMPARE(title, QString("Kavrelund"));
    }

    // An alert with no window of its own opens centred on the main window, wherever that stands.
    void anAlertOpensOverTheMainWindow()
    {
        kit::Window main;
        main.setMenuBar(new QMenuBar(&main));
        main.menuBar()->addMenu(QStringLiteral("File"));
        main.setContentSize(500, 300);
        main.move(30, 20);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        dlg::setUnattended(false);
        QRect at;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            at = box->frameGeometry();
            box->buttons().first()->click();
        });
        dlg::messageBox(nullptr, dlg::Icon::Caution, "Master Password must be 3 or more characters", "", {"OK"});
        dlg::setUnattended(true);
        // A null rectangle means that the timer never found a box, and the comparison below would
        // be about nothing.
        QVERIFY(!at.isNull());
        QVERIFY2(
            qAbs(at.center().x() - main.frameGeometry().center().x()) <= 2,
            qPrintable(QStringLiteral("alert %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    }

    void aModalWindowIsAnsweredByItsStagedAction()
    {
        // The window deletes itself on closing, so it has to be on the heap, w may not be used
        // after showModal(), and the result 7 must be kept beyond the window's life.
        auto* w = new kit::Window();
        w->setObjectName("ImportSetWindow");
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Staged in lower case while the object name has capitals: the two are matched without
        // regard to case.
        dlg::stageWindow("importsetwindow", [](kit::Window* win) {
            win->setModalResult(7);
            win->close();
        });
        QCOMPARE(dlg::showModal(w), 7);
        QCOMPARE(dlg::stagedCount(), 0);
    }

    void anUnansweredModalWindowIsClosedWhenUnattended()
    {
        kit::Window w;
        w.setObjectName("Other");
        QCOMPARE(dlg::showModal(&w), 0);
        QVERIFY(!w.isVisible());
    }

    void fileTypesGiveNameFilters()
    {
        kit::registerFileType({"text", "txt;csv", "TEXT", "TBB6"});
        kit::registerFileType({"special/any", "", "????", "????"});
        // The list "txt;csv" becomes one filter with two patterns; a type with no extensions and a
        // type never registered both fall back to all files.
        QCOMPARE(kit::nameFilters("text"), QStringList({"text (*.txt *.csv)"}));
        QCOMPARE(kit::nameFilters("special/any"), QStringList({"All files (*)"}));
        QCOMPARE(kit::nameFilters("unknown"), QStringList({"All files (*)"}));
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    // The tests close their windows one after another; without this, closing the last visible one
    // could make the application quit in the middle of the run.
    app.setQuitOnLastWindowClosed(false);
    TestDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
