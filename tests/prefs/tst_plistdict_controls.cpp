/*
 * Stores window, control, colour and string-list state in plistDict nodes and reads it back, using
 * small structs that implement the prefs state interfaces in place of real windows and controls. A
 * test creates a TestDocument, calls a Set, Append or Get method on its root or on a child, and
 * then checks the tree as describeTree prints it, the control that was filled, or the document's
 * last message. Reads are not passive: several getters store a value under a key they do not find,
 * and the tests check that side effect too.
 */
#include "PlistDescribe.h"
#include "PlistTestSupport.h"

#include <QTest>

// Window and control values of the property-list node, through plain views of windows and controls.
class TestPlistDictControls : public QObject
{
    Q_OBJECT

    struct Window : prefs::WindowState
    {
        // The four numbers differ from one another, so a mix-up of position and size would show in
        // the described tree.
        QString t = "Main";
        int l = 10, tp = 120, w = 900, h = 600;
        QString title() const override { return t; }
        void setTitle(const QString& v) override { t = v; }
        int left() const override { return l; }
        int top() const override { return tp; }
        int width() const override { return w; }
        int height() const override { return h; }
        void setLeft(int v) override { l = v; }
        void setTop(int v) override { tp = v; }
        void setWidth(int v) override { w = v; }
        void setHeight(int v) override { h = v; }
    };

    struct List : prefs::ListState
    {
        // Name and index together make the key of a stored list: these defaults give "Names.2".
        QString n = "Names";
        int i = 2;
        int columns = 1;
        QList<QStringList> rows;
        // -1 means no row is selected, and text() tests for it before it indexes the rows.
        int selected = -1;
        QString name() const override { return n; }
        int index() const override { return i; }
        // A selected row must exist, because rows is indexed without a check; a row with no cells
        // still gives an empty string.
        QString text() const override { return selected < 0 ? QString() : rows[selected].value(0); }
        int rowCount() const override { return int(rows.size()); }
        int columnCount() const override { return columns; }
        // value() on both levels turns a row or column out of range into an empty string.
        QString cell(int r, int c) const override { return rows.value(r).value(c); }
        void addRow(const QString& first) override
        {
            // The new row is padded to the full column count so that setCell can then write any of
            // its columns; columns must be at least 1 for row[0] to exist.
            QStringList row(columns, QString());
            row[0] = first;
            rows << row;
        }
        // Writes straight into the row, so addRow must have made that row first.
        void setCell(int r, int c, const QString& v) override { rows[r][c] = v; }
        void setListIndex(int r) override { selected = r; }
    };

    struct Text : prefs::TextState
    {
        Text(const QString& name, const QString& text) : n(name), t(text) {}
        QString n, t;
        QString name() const override { return n; }
        QString text() const override { return t; }
        void setText(const QString& v) override { t = v; }
    };

    struct Flag : prefs::FlagState
    {
        Flag(const QString& name, bool value) : n(name), v(value) {}
        QString n;
        bool v = false;
        QString name() const override { return n; }
        bool value() const override { return v; }
        void setValue(bool x) override { v = x; }
    };

private slots:
    void colours_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<QString>("text");
        QTest::newRow("red") << 0xFF0000u << "FF0000";
        // Components below 0x10 must keep their leading zero: 0A, 0B and 05, not "AB5".
        QTest::newRow("small components") << 0x0A0B05u << "0A0B05";
        QTest::newRow("black") << 0u << "000000";
        QTest::newRow("stripe") << 0xF3F6FAu << "F3F6FA";
    }
    void colours()
    {
        QFETCH(uint, colour);
        QFETCH(QString, text);
        TestDocument t;
        t.root().SetColor("c", colour);
        QCOMPARE(t.root().GetString("c"), text);
        QCOMPARE(t.root().GetColor("c"), colour);
    }

    void colourErrors()
    {
        TestDocument t;
        // The read itself stores the default black, which is why the next check finds the text
        // "000000" under a key that was never set.
        QCOMPARE(t.root().GetColor("absent"), 0u);
        QCOMPARE(t.root().GetString("absent"), QString("000000"));
        QCOMPARE(t.root().GetColor("def", 0x123456), 0x123456u);
        t.root().SetInteger("n", 5);
        // An integer is not converted to a colour: the result is 0 and the mismatch is reported in
        // the document's message.
        QCOMPARE(t.root().GetColor("n"), 0u);
        QCOMPARE(t.message(), QString("Type Mismatch: n is a integer"));
        t.root().AddArray("a");
        t.root().child("a").AppendColor(0x00FF00);
        QCOMPARE(describeTree(t.root().child("a")), QString("[0:string=00FF00]"));
        // The root is a dictionary, so an append to it is refused with a message.
        t.root().AppendColor(1);
        QCOMPARE(t.message(), QString("root is not an array"));
        // Digits that are not hexadecimal count as zero: "zz" gives 00, and "00" and "11" follow,
        // which makes 0x000011.
        QCOMPARE(plistDict::ColorFromText("zz0011"), 0x000011u);
    }

    void windows()
    {
        TestDocument t;
        Window w;
        t.root().SetWindow("Window1", w);
        // Storing again under the same key must update the entry in place: left goes from 10 to 30
        // and the tree still holds one Window1.
        w.l = 30;
        t.root().SetWindow("Window1", w);
        QCOMPARE(describeTree(t.root()), QString("{Window1:dict{windowName:string=Main; WindowPos:dict{"
                                                 "left:integer=30; top:integer=120; width:integer=900; "
                                                 "height:integer=600}}}"));
        // The title and left edge start out different from the stored ones, so the values checked
        // below can only have come from the tree.
        Window other;
        other.t = "Other";
        other.l = 0;
        t.root().GetWindow("Window1", other);
        QCOMPARE(other.t, QString("Main"));
        QCOMPARE(other.l, 30);
        QCOMPARE(other.h, 600);
    }

    void getWindowOnAnAbsentKeyStoresTheWindow()
    {
        TestDocument t;
        Window w;
        // With nothing stored, the window keeps its own values and they are written to the tree,
        // so a first run leaves an entry to read later.
        t.root().GetWindow("W", w);
        QCOMPARE(w.l, 10);
        QCOMPARE(t.root().child("W").child("WindowPos").GetInteger("width"), 900);
    }

    void getWindowWithoutPositionGivesZeros()
    {
        TestDocument t;
        // child() creates the dictionary "W", which then holds a title but no position.
        t.root().child("W").SetString("windowName", "Named");
        Window w;
        t.root().GetWindow("W", w);
        QCOMPARE(w.t, QString("Named"));
        // Missing coordinates read as 0 and overwrite the window's 10, 120, 900 and 600, and the
        // read leaves four entries in WindowPos.
        QCOMPARE(QList<int>({w.l, w.tp, w.w, w.h}), QList<int>({0, 0, 0, 0}));
        QCOMPARE(t.root().child("W").child("WindowPos").count(), 4);
    }

    void appendWindow()
    {
        TestDocument t;
        // The array has to be made first, since child() on a missing key would create a
        // dictionary.
        t.root().AddArray("ws");
        Window w;
        t.root().child("ws").AppendWindow(w);
        QCOMPARE(describeTree(t.root().child("ws")),
                 QString("[0:dict{windowName:string=Main; WindowPos:dict{left:integer=10; top:integer=120; "
                         "width:integer=900; height:integer=600}}]"));
    }

    void listboxes()
    {
        TestDocument t;
        List one;
        one.rows = {{"Ann"}, {"bob"}, {"Bob"}};
        one.selected = 1;
        // The default is the text of the selected row, "bob" for row 1, and with a single column
        // the rows are stored as plain strings, not as arrays.
        t.root().SetListbox(one);
        QCOMPARE(describeTree(t.root()), QString("{Names.2:dict{default:string=bob; elements:array[0:string=Ann; "
                                                 "1:string=bob; 2:string=Bob]}}"));
        List back;
        t.root().GetListbox(back, true);
        QCOMPARE(back.rows, QList<QStringList>({{"Ann"}, {"bob"}, {"Bob"}}));
        QCOMPARE(back.selected, 2); // the last row equal to the default, ignoring case
        // With the second argument false the stored default is ignored and the selection stays at
        // -1.
        List unselected;
        t.root().GetListbox(unselected, false);
        QCOMPARE(unselected.selected, -1);
    }

    void multiColumnListboxes()
    {
        TestDocument t;
        List three;
        three.columns = 3;
        three.rows = {{"a", "b", "c"}, {"d", "e", "f"}};
        three.selected = 1;
        t.root().SetListbox(three);
        QCOMPARE(describeTree(t.root().child("Names.2").child("elements")),
                 QString("[0:array[0:string=a; 1:string=b; 2:string=c]; 1:array[0:string=d; 1:string=e; "
                         "2:string=f]]"));
        // A box with fewer columns than were stored takes the leading cells and drops the rest.
        // The default is matched on the first cell, so "d" selects row 1.
        List two;
        two.columns = 2;
        t.root().GetListbox(two, true);
        QCOMPARE(two.rows, QList<QStringList>({{"a", "b"}, {"d", "e"}}));
        QCOMPARE(two.selected, 1);
    }

    void aStoredRowThatIsNoArrayGivesAnEmptyRow()
    {
        TestDocument t;
        List three;
        three.columns = 2;
        three.rows = {{"a", "b"}};
        t.root().SetListbox(three);
        // A plain string stands where a row of two cells is expected. It still takes up a row,
        // which keeps later rows at their positions, but its text goes into neither cell.
        t.root().child("Names.2").child("elements").AppendString("flat");
        List back;
        back.columns = 2;
        t.root().GetListbox(back, false);
        QCOMPARE(back.rows, QList<QStringList>({{"a", "b"}, {"", ""}}));
    }

    void popupsAndTheirKeys()
    {
        TestDocument t;
        List menu;
        menu.n = "Smatchmenu";
        // A negative index goes into the key unchanged, giving "Smatchmenu.-1".
        menu.i = -1;
        menu.rows = {{"Username"}, {"Short Name"}};
        menu.selected = 1;
        t.root().SetPopup(menu);
        QVERIFY(t.root().Exists("Smatchmenu.-1"));
        // The second store replaces the first, so the count stays at 1.
        t.root().SetPopup(menu);
        QCOMPARE(t.root().count(), 1);
        List back;
        back.n = "Smatchmenu";
        back.i = -1;
        t.root().GetPopup(back, true);
        QCOMPARE(back.selected, 1);
        t.root().AddArray("menus");
        // In an array the popup is stored under its own name and index, unlike an appended window,
        // which is stored under its position.
        t.root().child("menus").AppendPopup(menu);
        QVERIFY(t.root().child("menus").Exists("Smatchmenu.-1"));
        t.root().AppendListbox(menu);
        QCOMPARE(t.message(), QString("root is not an array"));
    }

    void lists_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("stored");
        // A last index past the end is cut to the end: 99 becomes 2 for three strings.
        QTest::newRow("whole list") << QStringList{"a", "b", "c"} << 0 << 99 << "[0:string=a; 1:string=b; 2:string=c]";
        QTest::newRow("middle") << QStringList{"a", "b", "c"} << 1 << 1 << "[0:string=b]";
        // First 5 lies outside a list of two, so the copy runs from 0 to last, which is 1.
        QTest::newRow("first beyond the end starts at 0")
            << QStringList{"a", "b"} << 5 << 1 << "[0:string=a; 1:string=b]";
        QTest::newRow("empty list") << QStringList{} << 0 << -1 << "[]";
    }
    void lists()
    {
        QFETCH(QStringList, list);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, stored);
        TestDocument t;
        t.root().SetString("before", "x");
        t.root().SetList("L", list, first, last);
        // Storing twice shows that the second call replaces the list and does not add to it.
        t.root().SetList("L", list, first, last);
        QCOMPARE(describeTree(t.root().child("L")), stored);
        // The old element must be gone after the read, or the size would be one more than the
        // stored count.
        QStringList back{"stale"};
        t.root().GetList("L", back, 0);
        QCOMPARE(back.size(), t.root().child("L").count());
        // With a lower bound of 1 the strings start at element 1 and element 0 is left empty,
        // hence one element more than with 0.
        QStringList oneBased;
        t.root().GetList("L", oneBased, 1);
        QCOMPARE(oneBased.size(), back.size() + 1);
        QCOMPARE(oneBased.value(0), QString());
    }

    void aNegativeFirstKeepsTheStoredList()
    {
        TestDocument t;
        t.root().SetList("L", {"keep"}, 0, 0);
        // The range is checked before the stored list is touched, so "keep" survives the refused
        // call.
        t.root().SetList("L", {"x"}, -1, 0);
        QCOMPARE(t.message(), QString("Subscript out of range"));
        QCOMPARE(describeTree(t.root().child("L")), QString("[0:string=keep]"));
    }

    void getListOfAnAbsentKey()
    {
        TestDocument t;
        QStringList list{"old"};
        // The caller's list is emptied, and the lookup leaves an empty dictionary, not an array,
        // under the missing key.
        t.root().GetList("none", list, 0);
        QVERIFY(list.isEmpty());
        QCOMPARE(t.root().GetType("none"), QString("dict"));
    }

    void appendList()
    {
        TestDocument t;
        t.root().AddArray("a");
        // The two strings go in as one nested array at position 0, not as two elements of "a".
        t.root().child("a").AppendList({"x", "y"}, 0, 1);
        QCOMPARE(describeTree(t.root().child("a")), QString("[0:array[0:string=x; 1:string=y]]"));
    }

    void simpleControls()
    {
        TestDocument t;
        Text field{"Names", "typed"};
        Flag box{"Verify", true};
        Text label{"Caption", "shown"};
        Flag radio{"Copy", false};
        // A missing key stores the control's own value and leaves the control as it is.
        t.root().GetCheckbox(box);
        QVERIFY(box.v);
        QCOMPARE(t.root().GetType("Verify"), QString("boolean"));
        t.root().SetEditField(field);
        t.root().SetStaticText(label);
        t.root().SetRadio(radio);
        // These controls start with values opposite to the stored ones, so a getter that did
        // nothing would fail the checks below.
        Text field2{"Names", ""};
        Flag radio2{"Copy", true};
        Text label2{"Caption", ""};
        t.root().GetEditField(field2);
        t.root().GetRadio(radio2);
        t.root().GetStaticText(label2);
        QCOMPARE(field2.t, QString("typed"));
        QVERIFY(!radio2.v);
        QCOMPARE(label2.t, QString("shown"));
    }
};

QTEST_GUILESS_MAIN(TestPlistDictControls)
#include "tst_plistdict_controls.moc"
