/*
 * Checks that widget state survives a round trip through a property-list node. Each test fills
 * widgets, stores them through their views, compares the node's tree as text, then reads the node
 * back into emptied, changed or new widgets. The object name ties a control to its entry, so a
 * control must carry the same name, and for lists and popups the same index, to find its state
 * again.
 */
#include "../PlistDescribe.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"
#include "prefs/PlistDict.h"
#include "prefs/ui/WidgetStates.h"

#include <QApplication>
#include <QTest>

// The framework's windows and controls stored in a property-list node and put back through their views.
class TestWidgetStates : public QObject
{
    Q_OBJECT

private slots:
    void listboxesAndPopups()
    {
        kit::Listbox list(2, 2);
        list.setObjectName("GroupList");
        // The index becomes part of the key, here "GroupList.3". The popup below is given none and
        // is stored under "CMMenu.-1".
        kit::setControlIndex(&list, 3);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                list.setItem(r, c, new QTableWidgetItem(QString("r%1c%2").arg(r).arg(c)));
        list.setCurrentCell(1, 0);
        kit::PopupMenu menu;
        menu.setObjectName("CMMenu");
        menu.addItems({"Copy", "Move"});
        menu.setCurrentIndex(1);

        plistDict node;
        node.SetListbox(prefs::ui::ListboxView(list));
        node.SetPopup(prefs::ui::PopupView(menu));
        // The selection is kept as the text of the current cell, not as a row number, next to the
        // cells row by row.
        QCOMPARE(describeTree(node.child("GroupList.3")),
                 QString("{default:string=r1c0; elements:array[0:array[0:string=r0c0; 1:string=r0c1]; "
                         "1:array[0:string=r1c0; 1:string=r1c1]]}"));
        QCOMPARE(describeTree(node.child("CMMenu.-1")),
                 QString("{default:string=Move; elements:array[0:string=Copy; 1:string=Move]}"));

        // Starts with no rows, so both rows and their texts can come from the node alone; name and
        // index repeat the first list's to give the same key.
        kit::Listbox list2(0, 2);
        list2.setObjectName("GroupList");
        kit::setControlIndex(&list2, 3);
        prefs::ui::ListboxView view(list2);
        node.GetListbox(view, true);
        QCOMPARE(list2.rowCount(), 2);
        QCOMPARE(list2.item(1, 1)->text(), QString("r1c1"));
        // The stored default "r1c0" is matched to its row again, which makes row 1 current.
        QCOMPARE(list2.currentRow(), 1);
        kit::PopupMenu menu2;
        menu2.setObjectName("CMMenu");
        prefs::ui::PopupView popup(menu2);
        node.GetPopup(popup, true);
        QCOMPARE(menu2.count(), 2);
        QCOMPARE(menu2.currentIndex(), 1);
    }

    void simpleControlsAndWindows()
    {
        kit::TextField field;
        field.setObjectName("SFolder");
        field.setText("Documents");
        kit::CheckBox box;
        box.setObjectName("VerifyCheckBox");
        box.setValue(true);
        kit::Label label;
        label.setObjectName("Caption");
        label.setText("shown");
        plistDict node;
        node.SetEditField(prefs::ui::LineEditView(field));
        node.SetCheckbox(prefs::ui::ButtonView(box));
        node.SetStaticText(prefs::ui::LabelView(label));
        // These controls are keyed by the bare object name, without an index, and the entries
        // stand in the order they were stored.
        QCOMPARE(describeTree(node),
                 QString("{SFolder:string=Documents; VerifyCheckBox:boolean=true; Caption:string=shown}"));
        // Both values are wiped first, or the checks below would pass even if nothing were read
        // back.
        field.clear();
        box.setValue(false);
        prefs::ui::LineEditView fieldView(field);
        prefs::ui::ButtonView boxView(box);
        node.GetEditField(fieldView);
        node.GetCheckbox(boxView);
        QCOMPARE(field.text(), QString("Documents"));
        QVERIFY(box.value());

        kit::Window window;
        window.setWindowTitle("Main");
        window.setContentSize(900, 600);
        window.show();
        prefs::ui::WindowView view(window);
        view.setLeft(40);
        view.setTop(120);
        // A window goes under the key the caller passes, "W" here, and not under its title.
        node.SetWindow("W", view);
        // Left and width now differ from what was stored, so GetWindow has to bring 0 back to 40
        // and 1000 back to 900; top and height were not touched and must stay at 120 and 600.
        view.setLeft(0);
        view.setWidth(1000);
        node.GetWindow("W", view);
        QCOMPARE(window.geometry().topLeft(), QPoint(40, 120));
        QCOMPARE(window.contentSize(), QSize(900, 600));
    }
};

QTEST_MAIN(TestWidgetStates)
#include "tst_widgetstates.moc"
