/*
 * Sends simulated keys to the kit's list and grid and checks where the focus goes, whether a
 * double-click is reported, whether an editor opens and whether the dialog's default button is
 * pressed. The Tab slots place a list or grid beside other controls and follow the focus widget.
 * The Return, Enter and Space cases come from a data table, and each builds its own dialog, so no
 * selection or count carries over. Each slot waits for its window to become active before sending
 * keys, because QApplication::focusWidget() depends on the active window.
 */
#include "kit/ui/Application.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// The keys of the program's lists: Tab leaves a list for the next control, and Return, Enter or Space on the
// selected row does what a double-click on it does.
class TestListboxKeys : public QObject
{
    Q_OBJECT

    struct Form
    {
        // Held by value and the parent of the other three, so the pointers below stay valid as
        // long as the Form does.
        QWidget window;
        QLineEdit* before = nullptr;
        kit::Listbox* list = nullptr;
        QPushButton* after = nullptr;
    };
    // Fills a Form passed by reference, since a QWidget cannot be copied. Qt's default tab order
    // follows the order of creation, so the list must be created between the line edit and the
    // button.
    static void build(Form& f)
    {
        auto* layout = new QVBoxLayout(&f.window);
        f.before = new QLineEdit(&f.window);
        f.before->setObjectName("before");
        f.list = new kit::Listbox(&f.window);
        f.list->setObjectName("list");
        f.list->setColumnCount(2);
        for (const char* text : {"one", "two", "three"}) {
            // The row count before the insertion is the index of the new last row.
            const int row = f.list->rowCount();
            f.list->insertRow(row);
            auto* icon = new QTableWidgetItem(QString());
            icon->setFlags(icon->flags() & ~Qt::ItemIsEditable);
            f.list->setItem(row, 0, icon);
            auto* name = new QTableWidgetItem(QString::fromLatin1(text));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            f.list->setItem(row, 1, name);
        }
        f.after = new QPushButton(QStringLiteral("After"), &f.window);
        f.after->setObjectName("after");
        layout->addWidget(f.before);
        layout->addWidget(f.list);
        layout->addWidget(f.after);
        f.window.show();
        f.window.activateWindow();
    }

private slots:
    void tabLeavesTheList()
    {
        Form f;
        build(f);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.list->setFocus();
        // A middle row has cells before and after it, so a Tab or Backtab treated as a move
        // between cells would keep the focus inside the list and fail the checks.
        f.list->setCurrentCell(1, 1);
        QTest::keyClick(f.list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.after);
        QTest::keyClick(f.after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), f.list);
        QTest::keyClick(f.list, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), f.before);
        // The row stays chosen while the focus passes through.
        QCOMPARE(f.list->currentRow(), 1);
    }

    void gridTabLeavesTheGrid()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new kit::GridBox(&window);
        auto* after = new QPushButton(QStringLiteral("After"), &window);
        layout->addWidget(grid);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }

    // Qt Test calls this once and then runs the slot of the same name for each row. The values
    // streamed into a row must follow the column order; key and modifiers travel as ints and are
    // cast back when the key is sent.
    void keysOnTheSelectedRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("defaultPresses");
        const int none = int(Qt::NoModifier);
        QTest::newRow("Return runs the double-click handler")
            << int(Qt::Key_Return) << none << true << false << true << 1 << false << 0;
        QTest::newRow("Enter runs it") << int(Qt::Key_Enter) << none << true << false << true << 1 << false << 0;
        // Qt marks keys from the keypad with KeypadModifier, which must not be taken for a key
        // combination such as Control+Return.
        QTest::newRow("the keypad's Enter runs it")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false << true << 1 << false << 0;
        QTest::newRow("the keypad's Enter opens the editable name")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true << true << 0 << true << 0;
        QTest::newRow("Space runs it") << int(Qt::Key_Space) << none << true << false << true << 1 << false << 0;
        // The current cell is the icon in column 0, which is not editable, so the editor has to
        // open on the name in column 1.
        QTest::newRow("Return opens the editable name, not the icon cell")
            << int(Qt::Key_Return) << none << false << true << true << 0 << true << 0;
        // Handler and editable name are both present, yet without a selection the key must pass
        // through the list to the dialog.
        QTest::newRow("no row chosen: Return goes to the default button")
            << int(Qt::Key_Return) << none << true << true << false << 0 << false << 1;
        // Nothing is connected and nothing can be edited, so the list has no use for the key and
        // lets the dialog have it.
        QTest::newRow("a list with no double-click: Return goes to the default button")
            << int(Qt::Key_Return) << none << false << false << true << 0 << false << 1;
        // Neither count changes: the list does not treat it as a double-click, and QDialog presses
        // its default button for a plain Return, not for one with Control.
        QTest::newRow("Control+Return is no double-click")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false << true << 0 << false << 0;
    }
    void keysOnTheSelectedRow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handler);
        QFETCH(bool, editable);
        QFETCH(bool, selected);
        QFETCH(int, doubleClicks);
        QFETCH(bool, editing);
        QFETCH(int, defaultPresses);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* list = new kit::Listbox(&dialog);
        list->setColumnCount(2);
        for (int row = 0; row < 2; ++row) {
            list->insertRow(row);
            auto* icon = new QTableWidgetItem(QString());
            icon->setFlags(icon->flags() & ~Qt::ItemIsEditable);
            list->setItem(row, 0, icon);
            auto* name = new QTableWidgetItem(QStringLiteral("row %1").arg(row));
            // The icon cell is never editable; the name keeps the editable flag a new item has by
            // default only in the cases that expect an editor.
            if (!editable)
                name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            list->setItem(row, 1, name);
        }
        if (editable)
            list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        int clicks = 0;
        // Whether something is connected to this signal is the difference between the cases with
        // and without a double-click handler.
        if (handler)
            connect(list, &QTableWidget::cellDoubleClicked, [&] { ++clicks; });
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        int presses = 0;
        connect(ok, &QPushButton::clicked, [&] { ++presses; });
        layout->addWidget(list);
        layout->addWidget(ok);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        list->setFocus();
        // Starts on the icon cell of the second row, so an action on the wrong row or column can
        // be told apart.
        list->setCurrentCell(1, 0);
        // clearSelection() leaves the current cell in place, so these cases show that the selected
        // row counts, not the current one.
        if (!selected)
            list->clearSelection();
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicks, doubleClicks);
        // An open editor takes the focus. The cast gives null when the focus is on something else,
        // such as the list itself.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The editor is a descendant of the list, not necessarily a direct child, hence the
        // ancestor test.
        QCOMPARE(editor != nullptr && list->isAncestorOf(editor), editing);
        if (editing)
            QCOMPARE(editor->text(), QStringLiteral("row 1"));
        QCOMPARE(presses, defaultPresses);
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestListboxKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listboxkeys.moc"
