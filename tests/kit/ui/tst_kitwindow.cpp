/*
 * Exercises the kit's window layer under Qt Test: how an implicit window instance is built, found,
 * closed and refused to a worker thread, then the text area, the menu handler table and the timer.
 * OrderWindow writes each construction stage into a static list, which the first slot compares as
 * a whole. The first four slots share that implicit instance, and Qt Test runs slots in
 * declaration order, so the slot checking the build order has to come first, before another call
 * to get() has built the window.
 */
#include "kit/CoopThread.h"
#include "kit/ui/Application.h"
#include "kit/ui/MenuHandlers.h"
#include "kit/ui/Window.h"
#include "TestData.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>

namespace {

// A window with one implicit instance that records the framework's order of
// construction.
class OrderWindow : public kit::Window
{
public:
    // Static because the stages run inside get(), before the test holds a reference to the window.
    static inline QStringList steps;
    // Counts over the whole run and is not reset, so a later slot compares it with a value it read
    // beforehand.
    static inline int constructed = 0;
    OrderWindow()
    {
        setObjectName("OrderWindow");
        ++constructed;
        steps << "properties";
    }

protected:
    void Layout() override { steps << "Layout"; }
    void CreateControls() override
    {
        steps << "CreateControls";
        auto* b = new kit::PushButton(content());
        b->setObjectName("OKButton");
        // Handlers registered here run after CreateControls returns, in the order they were added,
        // and before Event_Open; the expected list in the first slot fixes that order.
        addOpenEvent([] { steps << "OKButton.Open"; });
        for (int i = 1; i <= 3; ++i) {
            auto* m = new kit::PopupMenu(content());
            m->setObjectName("menus");
            kit::setControlIndex(m, i);
            // The index is captured by value because the handler runs after the loop has ended.
            addOpenEvent([i] { steps << QString("menus(%1).Open").arg(i); });
        }
    }
    void Event_Open() override { steps << "Open"; }
};

} // namespace

class TestKitWindow : public QObject
{
    Q_OBJECT
private slots:
    void implicitInstanceIsBuiltInTheFrameworksOrder()
    {
        OrderWindow::steps.clear();
        OrderWindow& w = kit::ImplicitInstance<OrderWindow>::get();
        QCOMPARE(OrderWindow::steps, QStringList({"properties", "Layout", "CreateControls", "OKButton.Open",
                                                  "menus(1).Open", "menus(2).Open", "menus(3).Open", "Open"}));
        // A second get() must hand back the same object without constructing another.
        QCOMPARE(&kit::ImplicitInstance<OrderWindow>::get(), &w);
        QCOMPARE(OrderWindow::constructed, 1);
    }

    void controlsAreFoundByNameIndexAndClass()
    {
        OrderWindow& w = kit::ImplicitInstance<OrderWindow>::get();
        QCOMPARE(w.control<kit::PushButton>("OKButton")->objectName(), QString("OKButton"));
        // The three menus share one object name and are told apart by their control index, which
        // starts at 1 here, so index 0 throws.
        QCOMPARE(kit::controlIndex(w.control<kit::PopupMenu>("menus", 2)), 2);
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.control<kit::PopupMenu>("menus", 0));
        // The name exists but belongs to a PushButton; a lookup with the wrong class throws just
        // as an unknown name does.
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.control<kit::CheckBox>("OKButton"));
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.control<kit::PushButton>("NoSuchControl"));
    }

    void aClosedWindowIsForgottenAndMadeAfresh()
    {
        OrderWindow& w = kit::ImplicitInstance<OrderWindow>::get();
        const int before = OrderWindow::constructed;
        QVERIFY(w.close());
        // The instance may be dropped only once events are processed, so this polls instead of
        // checking straight after close(). The reference w must not be used from here on.
        QTRY_VERIFY_WITH_TIMEOUT(kit::ImplicitInstance<OrderWindow>::existing() == nullptr, kTestWaitMs);
        kit::ImplicitInstance<OrderWindow>::get();
        // Compares the count, not the addresses, since a new window could be allocated where the
        // old one was.
        QCOMPARE(OrderWindow::constructed, before + 1);
    }

    void aWorkerCannotCreateAWindow()
    {
        // The previous slot leaves an instance behind. It has to go first, so that the worker's
        // get() really needs to create a window and the final null check means something.
        if (auto* w = kit::ImplicitInstance<OrderWindow>::existing())
            delete w;
        bool refused = false;
        bool done = false;
        kit::Thread worker([&] {
            try {
                kit::ImplicitInstance<OrderWindow>::get();
            } catch (const kit::ThreadAccessingUIException&) {
                refused = true;
            }
            // Reached whether or not get() threw the expected exception, so a window wrongly
            // created shows up as a failed check on refused and not as a timeout.
            done = true;
        });
        worker.Start();
        QTRY_VERIFY_WITH_TIMEOUT(done, kTestWaitMs);
        QVERIFY(refused);
        QVERIFY(kit::ImplicitInstance<OrderWindow>::existing() == nullptr);
    }

    void textAreaKeepsCarriageReturns()
    {
        kit::TextArea area;
        area.setText("first\rsecond\r\rfourth");
        // The document holds each carriage return as a paragraph break, which toPlainText()
        // reports as a line feed; text() turns the breaks back into carriage returns.
        QCOMPARE(area.toPlainText(), QString("first\nsecond\n\nfourth"));
        QCOMPARE(area.text(), QString("first\rsecond\r\rfourth"));
        area.appendText("\rfifth");
        QCOMPARE(area.text(), QString("first\rsecond\r\rfourth\rfifth"));
    }

    // A log appended piece by piece reads back line for line, empty lines and pieces that end mid-line included;
    // each line is a paragraph of its own, whether it came alone or with others, so that a growing log never lays out
    // a long paragraph again.
    void textAreaAppendsLongLogsWhole()
    {
        kit::TextArea area;
        area.setText("header\r");
        QString expected = "header\r";
        for (int piece = 0; piece < 40; ++piece) {
            QString text;
            for (int line = 0; line < 7; ++line)
                text += line == 3 ? QString("\r") : QString("piece %1 line %2\r").arg(piece).arg(line);
            text += piece % 2 ? "no end " : "";
            area.appendText(text);
            expected += text;
        }
        QCOMPARE(area.text(), expected);
        // Each carriage return ends a paragraph and one more follows the last: 1 + 40 * 7 = 281
        // returns give 282 blocks.
        QCOMPARE(area.document()->blockCount(), int(expected.count(QLatin1Char('\r'))) + 1);
        // characterCount() includes the closing paragraph separator, so the last cursor position
        // is one less.
        QCOMPARE(area.textCursor().position(), area.document()->characterCount() - 1);
        QVERIFY(!area.document()->isUndoAvailable());
    }

    // A pane that appends one line per call (the Archiver, the Mover) gets a paragraph per line, and text appended
    // in a format keeps it while the text around it keeps its own.
    void textAreaAppendsLinePerCallAsParagraphs()
    {
        kit::TextArea area;
        QString expected;
        for (int line = 0; line < 300; ++line) {
            const QString text = QString("folder %1 zipped\r").arg(line);
            area.appendText(text);
            expected += text;
        }
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        area.appendText("a failure\r", red);
        area.appendText("after it\r");
        expected += "a failure\rafter it\r";
        QCOMPARE(area.text(), expected);
        // 300 folder lines, the failure and the line after it make 302 returns, and the empty
        // paragraph behind the last one makes 303.
        QCOMPARE(area.document()->blockCount(), 303);
        QCOMPARE(area.document()->findBlockByNumber(299).text(), QString("folder 299 zipped"));
        const QTextBlock failure = area.document()->findBlockByNumber(300);
        QCOMPARE(failure.text(), QString("a failure"));
        QCOMPARE(failure.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
        // The line before the red one must not have taken on its colour.
        QCOMPARE(area.document()->findBlockByNumber(299).begin().fragment().charFormat().foreground().color() ==
                     QColor(255, 0, 0),
                 false);
    }

    void menuHandlersMatchNamesWithoutCase()
    {
        kit::MenuHandlerTable t;
        int calls = 0;
        t.add("FileImport", [&] { ++calls; return true; });
        t.add("Refuses", [] { return false; });
        QVERIFY(t.has("fileimport"));
        // The optional tells whether a handler was found, the bool inside it what the handler
        // returned. A handler that refuses is thus distinct from a name that is not in the table.
        QCOMPARE(t.call("FILEIMPORT"), std::optional<bool>(true));
        QCOMPARE(t.call("refuses"), std::optional<bool>(false));
        QCOMPARE(t.call("missing"), std::nullopt);
        QCOMPARE(calls, 1);
    }

    void timerModes()
    {
        kit::Timer t;
        int fired = 0;
        connect(&t, &kit::Timer::action, [&] { ++fired; });
        t.setPeriod(5);
        t.setMode(1);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, kTestWaitMs);
        // Six periods of 5 ms, time enough for a timer still running to fire again.
        QTest::qWait(30);
        QCOMPARE(fired, 1); // single mode fires once and turns itself off
        QCOMPARE(t.mode(), 0);
        t.setMode(2);
        // The count stands at 1, so reaching 3 takes two more firings, which shows that mode 2
        // repeats.
        QTRY_VERIFY_WITH_TIMEOUT(fired >= 3, kTestWaitMs);
        t.setMode(0);
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestKitWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kitwindow.moc"
