// The "Custom Text Export Setup" window driven as the administrator drives it, from the main window's "Setup…": its
// frame and control table, OK and Cancel, the column list (double-clicks, drops, reordering, Backspace), the first
// user ID's keys, the directory-import header, the "Edit Export Field" sheet and the "Sample Export" window.
#include "TextWindowSupport.h"
#include "support/TabRing.h"

#include "../../../app/layout/LayoutProbe.h"

#include "app/Menu.h"
#include "export/text/FieldLists.h"
#include "kit/ui/AnchorLayout.h"
#include "TestData.h"

#include <QTemporaryDir>

using namespace textwindow;

namespace {

// "11" for the layout's 11-point text, "11 bold" for its bold one, "" for the standard size.
QString fontOf(QWidget* c)
{
    // A font set in points reports a pixel size of -1, so it falls under "" together with every
    // other size. Only a font set to exactly 11 pixels is reported by name.
    if (c->font().pixelSize() != 11)
        return QString();
    return c->font().bold() ? QStringLiteral("11 bold") : QStringLiteral("11");
}

// Tells whether a control sits directly in the window's content or in a group box. The content
// widget is recognised by its pointer, other parents by their object name.
QString containerOf(TextSetup& w, QWidget* c)
{
    QWidget* parent = c->parentWidget();
    return parent == w.content() ? QStringLiteral("window") : parent->objectName();
}

// Compared with grabbed pixels for exact equality, so the value must match the colour the lists
// paint, with no tolerance.
const QColor Stripe(0xF3, 0xF6, 0xFA);

} // namespace

// Drives the set-up window by clicks, keys and drops, and checks both sides of it: what the
// controls show, and what reaches the Module1 values that the export reads. Delimiter, line ending
// and first user ID go there at once, while the columns and the header wait for OK. Many tests
// therefore look at Module1 before and after the window closes. The sheets it opens are handled by
// functions staged beforehand, and init() and cleanup() give each data row a new application
// state.
class TestTextSetupWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_revealed;

    // "Setup…" of the main window with the export kind "Custom Text:".
    TextSetup& openSetup()
    {
        // The export kind has to be chosen before the click, because the same button serves every
        // kind in the popup.
        Window1& main = Window1::instance();
        main.ExportSelPopup()->setListIndex(2);
        main.SetupButton()->click();
        TextSetup* w = TextSetup::existing();
        // The caller gets a reference, so a missing window ends the whole run here with a clear
        // message and does not fail later at an unrelated line.
        if (!w)
            qFatal("Setup… showed no set-up window");
        return *w;
    }
    // Double-clicks one tag after the other, so the columns end up in the order given. A tag
    // listed twice gives two columns.
    static void addTags(TextSetup& w, const QStringList& tags)
    {
        for (const QString& tag : tags)
            doubleClickRow(w.SDelimiterBox(), int(textexport::ExportFieldRows().indexOf(tag)));
    }
    static QStringList columns(TextSetup& w) { return w.DDelimiterBox()->rows(); }

private slots:
    // Runs before every test function and every data row, so each row of controlTable_data() is
    // checked in a window opened for it alone.
    void init()
    {
        startApplication(m_dir);
        smallTable(3);
        m_revealed.clear();
        Module1::setRevealer([this](const QString& path) { m_revealed << path; });
        Window1::instance().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window1::instance()));
    }
    void cleanup()
    {
        closeTextWindows();
        // The function set in init() points at this object and must not stay installed after the
        // test.
        Module1::setRevealer({});
        resetImport();
        resetApplication(m_dir);
    }

    // ---- The window and its controls ----------------------------------------------------------------------------

    void setupShowsTheWindowWithoutWaiting()
    {
        Window1& main = Window1::instance();
        main.ExportSelPopup()->setListIndex(2);
        bool returned = false;
        QTimer::singleShot(0, [&returned] { returned = true; });
        main.SetupButton()->click();
        // The click returned at once, while the window is up: nothing waited for it to close.
        QVERIFY(!returned);
        TextSetup* w = TextSetup::existing();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        // A window that waits for its answer would go through the dialog requests. The empty list
        // shows that this one is simply shown.
        QVERIFY(kit::dialogs::requests().isEmpty());
        QCOMPARE(w->windowTitle(), QString("Custom Text Export Setup"));
        QCOMPARE(w->contentSize(), QSize(804, 534));
        // Least and greatest width are both 804, so only the height can be changed, from 534
        // upwards.
        QCOMPARE(w->content()->minimumSize(), QSize(804, 534));
        QCOMPARE(w->content()->maximumSize(), QSize(804, 32000));
        // Without a close button the window can be left only through OK or Cancel and their keys,
        // which settles whether the columns are stored.
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Over the main window: top edges aligned, centred on it.
        const QRect m = main.geometry();
        QCOMPARE(w->geometry().top(), m.top());
        // The centre is reckoned in fractions and cut to whole pixels only at the end, in the same
        // way as the rows of placement_data() expect.
        QCOMPARE(w->geometry().left(), int(m.left() + m.width() / 2.0 - w->width() / 2.0));
        // One window: "Setup…" again brings the same one.
        main.SetupButton()->click();
        // The same pointer comes back, so a set-up being edited is not lost by pressing "Setup..."
        // a second time.
        QCOMPARE(TextSetup::existing(), w);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("centred") << QRect(0, 100, 1004, 600) << QPoint(100, 100);
        // Worked out for a window 804 wide: 11 + 855 / 2 - 804 / 2 = 11 + 427.5 - 402 = 36.5,
        // which becomes 36. The top is taken over from the main window.
        QTest::newRow("the fraction is dropped") << QRect(11, 40, 855, 558) << QPoint(36, 40);
        // 50 + 300 - 402 = -52: the position is not held at the screen's edge, so a narrow main
        // window lets the set-up window stick out on both sides.
        QTest::newRow("wider than the main window") << QRect(50, 0, 600, 400) << QPoint(-52, 0);
    }
    void placement()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, at);
        QCOMPARE(TextSetup::placement(main, 804), at);
    }

    // One row per named control. The row's name is the control's object name, which controlTable()
    // uses to find it, and the rectangle is measured in the window's content, also for controls
    // inside a group box.
    void controlTable_data()
    {
        using kit::AnchorLayout;
        using kit::B;
        using kit::L;
        using kit::R;
        using kit::T;
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("anchors");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("font");
        const QString win = "window";
        // Keeps one control to one line and turns the plain strings into the QString columns
        // declared above. The types and their order must match those columns, as the fetches in
        // controlTable() rely on them.
        auto row = [&](const char* name, const char* cls, const QString& container, QRect r, int anchors,
                       const QString& text, bool enabled, const char* font) {
            QTest::newRow(name) << QString(cls) << container << r << anchors << text << enabled << QString(font);
        };
        // Left, top and bottom anchors make a list grow with the window's height. The text column
        // holds all rows joined by line breaks, so the list's content is checked along with its
        // place.
        row("SDelimiterBox", "TextRowList", win, {20, 162, 180, 251}, L | T | B,
            textexport::ExportFieldRows().join('\n'), true, "11");
        row("DDelimiterBox", "TextRowList", win, {215, 162, 180, 251}, L | T | B, "", true, "11");
        row("StaticText1", "Label", win, {20, 490, 455, 30}, L | B,
            "Double-click to add to Export Fields and OS X Server Fields from the available lists. Use the <empty> "
            "field to add editable custom fields.",
            true, "11");
        row("StaticText3", "Label", win, {20, 140, 158, 16}, L | T, "Available Export Fields:", true, "11 bold");
        row("StaticText4", "Label", win, {215, 140, 115, 16}, L | T, "Export Fields:", true, "11 bold");
        // Disabled at opening because there is no column to preview yet, while OK is enabled from
        // the start. Removing the last column later disables both.
        row("SampleExportButton", "PushButton", win, {612, 494, 80, 20}, R | B, "Preview…", false, "");
        row("CancelButton", "PushButton", win, {520, 494, 80, 20}, R | B, "Cancel", true, "");
        row("OKButton", "PushButton", win, {704, 494, 80, 20}, R | B, "OK", true, "");
        row("StaticText2", "Label", win, {20, 14, 48, 20}, L | T, "Preset:", true, "");
        row("PresetMenu", "PopupMenu", win, {72, 14, 217, 20}, L | T, "None", true, "");
        row("NsetButton", "PushButton", win, {72, 49, 100, 20}, L | T, "New...", true, "");
        row("Separator2", "Separator", win, {20, 123, 375, 4}, L | T, "", true, "");
        row("StaticText6", "Label", win, {20, 81, 231, 20}, L | T, "Remove and rename presets in the Finder", true,
            "11");
        row("PushButton1", "PushButton", win, {189, 49, 100, 20}, L | T, "Show Folder", true, "");
        row("HeaderField", "TextArea", win, {410, 32, 374, 87}, L | T, "", true, "11");
        row("StaticText7", "Label", win, {410, 10, 51, 16}, L | T, "Header:", true, "11 bold");
        row("FieldDelmiterGroupBox", "GroupBox", win, {499, 425, 285, 51}, L | B, "Field Delimiter:", true, "11 bold");
        // A group box's radios keep their place in it (left, top): they move with the box, whose anchors they take.
        row("tabRadio", "RadioButton", "FieldDelmiterGroupBox", {511, 447, 47, 20}, L | B, "Tab", true, "11");
        row("CommaRadio", "RadioButton", "FieldDelmiterGroupBox", {562, 447, 64, 20}, L | B, "Comma", true, "11");
        row("ColonRadio", "RadioButton", "FieldDelmiterGroupBox", {633, 447, 54, 20}, L | B, "Colon", true, "11");
        row("SemicolonRadio", "RadioButton", "FieldDelmiterGroupBox", {694, 447, 79, 20}, L | B, "Semicolon", true,
            "11");
        row("LineEndingGroupBox", "GroupBox", win, {215, 425, 272, 51}, L | B, "Line Endings:", true, "11 bold");
        row("CRRadio", "RadioButton", "LineEndingGroupBox", {228, 447, 120, 20}, L | B, "Carriage Returns", true, "11");
        row("LFRadio", "RadioButton", "LineEndingGroupBox", {346, 447, 85, 20}, L | B, "Line Feeds", true, "11");
        row("BothRadio", "RadioButton", "LineEndingGroupBox", {433, 447, 60, 20}, L | B, "Both", true, "11");
        row("UIDStartField", "TextField", win, {20, 447, 80, 20}, L | B, "1025", true, "11");
        row("CreateUIDLabel", "Label", win, {20, 425, 180, 20}, L | B, "Create User ID # starting with:", true,
            "11 bold");
        row("XDelimiterBox", "TextRowList", win, {410, 162, 180, 251}, L | T | B, "", true, "11");
        row("StaticText5", "Label", win, {410, 140, 146, 16}, L | T, "OS X Server Fields:", true, "11 bold");
        row("XSDelimiterBox", "TextRowList", win, {604, 162, 180, 251}, L | T | B,
            textexport::DirectoryAttributeNames().join('\n'), true, "11");
        row("StaticText8", "Label", win, {604, 140, 160, 16}, L | T, "Available OS X Server Fields:", true, "11 bold");
        row("AutoConstructBox", "CheckBox", win, {674, 8, 110, 20}, T | R, "Auto-construct", true, "11 bold");
        // "Edit..." needs a selected column, and a new window has none, so it starts disabled.
        row("ContainerButton", "BevelButton", win, {335, 138, 60, 20}, L | T, "Edit…", false, "11");
        row("MatchButton", "BevelButton", win, {530, 138, 60, 20}, L | T, "Match", true, "11");
    }
    void controlTable()
    {
        QFETCH(QString, cls);
        QFETCH(QString, container);
        QFETCH(QRect, rect);
        QFETCH(int, anchors);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QString, font);
        TextSetup& w = openSetup();
        // The tag of the current data row doubles as the control's name, so a renamed control
        // shows up as one that cannot be found.
        auto* c = qobject_cast<QWidget*>(w.findControl(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(c);
        QCOMPARE(className(c), cls);
        QCOMPARE(containerOf(w, c), container);
        // The layout is asked for place and anchors and not the widget, whose own geometry is
        // relative to its parent and would differ for the radios in the group boxes.
        const kit::AnchorLayout* placed = kit::AnchorLayout::of(w.content());
        QCOMPARE(placed->contentRect(c), rect);
        QCOMPARE(placed->anchors(c), anchors);
        QCOMPARE(describeText(c), text);
        QCOMPARE(c->isEnabled(), enabled);
        QCOMPARE(fontOf(c), font);
    }

    void thirtyFourControlsInTheirKeyboardOrder()
    {
        TextSetup& w = openSetup();
        QStringList named;
        for (QWidget* c : w.content()->findChildren<QWidget*>()) {
            // Leaves out nameless widgets and the helpers Qt creates inside lists and scroll
            // areas, whose names start with "qt_" or "__". What remains are the window's own
            // controls.
            if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")) &&
                !c->objectName().startsWith(QLatin1String("__")))
                named << c->objectName();
        }
        // The same number as the rows of controlTable_data(). A control added to the window has to
        // be added there too.
        QCOMPARE(named.size(), 34);
        // Only 20 of the 34 controls are listed. The nine labels, the separator, the two group
        // boxes and the two bevel buttons are not stops of the Tab key.
        const QStringList order{"UIDStartField",  "SDelimiterBox", "DDelimiterBox",      "XDelimiterBox",
                                "XSDelimiterBox", "HeaderField",   "SampleExportButton", "CancelButton",
                                "OKButton",       "PresetMenu",    "NsetButton",         "PushButton1",
                                "tabRadio",       "CommaRadio",    "ColonRadio",         "SemicolonRadio",
                                "CRRadio",        "LFRadio",       "BothRadio",          "AutoConstructBox"};
        for (qsizetype i = 1; i < order.size(); ++i) {
            auto* from = qobject_cast<QWidget*>(w.findControl(order[i - 1]));
            auto* to = qobject_cast<QWidget*>(w.findControl(order[i]));
            QWidget* next = from->nextInFocusChain();
            // The chain holds every widget: the next one Tab reaches is the next that takes the focus by Tab and is
            // not a part of the control itself (a list's viewport, its scroll bars).
            while (next && next != to && (from->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            // The search stops at the first foreign Tab stop, so a control that has slipped in
            // between two neighbours fails here with both names in the message.
            QVERIFY2(next == to, qPrintable(order[i - 1] + " is not followed by " + order[i]));
        }
        // The bevel buttons never take the focus.
        QCOMPARE(w.ContainerButton()->focusPolicy(), Qt::NoFocus);
        // Without the focus policy a click on these buttons would take the focus from the list
        // whose row they act on.
        QCOMPARE(w.MatchButton()->focusPolicy(), Qt::NoFocus);
    }

    void fixedListsAndOpeningStates()
    {
        TextSetup& w = openSetup();
        QCOMPARE(w.SDelimiterBox()->rows(), textexport::ExportFieldRows());
        // 65 rows with "<empty>" first. The field editor's menu offers the same tags without it,
        // which is why fieldEditorSheet() counts 64.
        QCOMPARE(w.SDelimiterBox()->rowCount(), 65);
        QCOMPARE(w.SDelimiterBox()->rows().first(), QString("<empty>"));
        QCOMPARE(w.SDelimiterBox()->rows().last(), QString("<replacetag5>"));
        QCOMPARE(w.XSDelimiterBox()->rowCount(), 46);
        QCOMPARE(w.XSDelimiterBox()->rows().first(), QString("RecordName"));
        QCOMPARE(w.XSDelimiterBox()->rows().last(), QString("Company"));
        QCOMPARE(w.DDelimiterBox()->rowCount(), 0);
        QCOMPARE(w.XDelimiterBox()->rowCount(), 0);
        QVERIFY(w.AutoConstructBox()->isChecked());
        QCOMPARE(w.PresetMenu()->count(), 1);
        QCOMPARE(w.UIDStartField()->limitText(), 10);
        // Selected as a whole on opening, so that the first digit typed replaces the old number.
        QVERIFY(w.UIDStartField()->hasSelectedText());
        QCOMPARE(w.UIDStartField()->selectedText(), QString("1025"));
        // Opening ticks the stored delimiter (the main window's opening makes it a comma) and turns the ending not
        // chosen yet into carriage returns.
        QVERIFY(w.CommaRadio()->isChecked());
        // The radio and the stored value have to agree: the window writes the carriage return back
        // to Module1 when it opens, before anyone has clicked a radio.
        QVERIFY(w.CRRadio()->isChecked());
        QCOMPARE(Module1::DelimitedTextLineEnding, QString("\r"));
        QVERIFY(w.OKButton()->isDefaultButton());
        QVERIFY(w.CancelButton()->isCancelButton());
        QCOMPARE(w.HeaderField()->text(), QString());
    }

    void growsOnlyInHeight()
    {
        TextSetup& w = openSetup();
        const kit::AnchorLayout* placed = kit::AnchorLayout::of(w.content());
        // Places are remembered by object name before the resize, so the three groups below can be
        // checked as differences from their own start.
        QHash<QString, QRect> before;
        for (QWidget* c : placed->controls())
            before.insert(c->objectName(), placed->contentRect(c));
        // 100 pixels more than the opening height of 534, the figure that returns in all three
        // comparisons.
        w.setContentSize(804, 634);
        QTRY_COMPARE_WITH_TIMEOUT(w.contentSize(), QSize(804, 634), kTestWaitMs);
        for (const char* name : {"SDelimiterBox", "DDelimiterBox", "XDelimiterBox", "XSDelimiterBox"}) {
            const QRect r = placed->contentRect(qobject_cast<QWidget*>(w.findControl(name)));
            // Anchored at top and bottom: the upper edge stays and the lower one moves, so the
            // whole 100 pixels go into the height.
            QCOMPARE(r, before.value(name).adjusted(0, 0, 0, 100));
        }
        for (const char* name :
             {"FieldDelmiterGroupBox", "LineEndingGroupBox", "tabRadio", "BothRadio", "UIDStartField", "CreateUIDLabel",
              "StaticText1", "CancelButton", "SampleExportButton", "OKButton"}) {
            const QRect r = placed->contentRect(qobject_cast<QWidget*>(w.findControl(name)));
            // Anchored at the bottom only: the size stays and the control moves down by 100. The
            // radios are in this group because they travel with their box.
            QCOMPARE(r, before.value(name).translated(0, 100));
        }
        for (const char* name : {"PresetMenu", "NsetButton", "PushButton1", "StaticText7", "HeaderField",
                                 "AutoConstructBox", "StaticText3", "StaticText8", "ContainerButton", "MatchButton"}) {
            const QRect r = placed->contentRect(qobject_cast<QWidget*>(w.findControl(name)));
            QCOMPARE(r, before.value(name));
        }
        // The width never changes.
        w.setContentSize(1004, 634);
        QTRY_COMPARE_WITH_TIMEOUT(w.contentSize().height(), 634, kTestWaitMs);
        // 1004 was asked for and 804 is kept, as the content's least and greatest width are the
        // same.
        QCOMPARE(w.contentSize().width(), 804);
    }

    // ---- OK and Cancel ------------------------------------------------------------------------------------------

    void okAndCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stores");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("Return") << "Return" << true;
        QTest::newRow("Cancel") << "Cancel" << false;
        QTest::newRow("Escape") << "Escape" << false;
    }
    void okAndCancel()
    {
        QFETCH(QString, how);
        QFETCH(bool, stores);
        Window1& main = Window1::instance();
        TextSetup& w = openSetup();
        // No columns are stored yet, so there is nothing to export. The same button is checked
        // again after the window has closed.
        QVERIFY(!main.CreateButton()->isEnabled());
        addTags(w, {"<First Name>", "<empty>", "<Last Name>"});
        w.tabRadio()->click();
        w.LFRadio()->click();
        // The radios store at once; the header they rebuilt is then typed over.
        QCOMPARE(Module1::TextDelim, QString("\t"));
        QCOMPARE(Module1::DelimitedTextLineEnding, QString("\n"));
        // The radio clicks have put their own text into the header, so everything is selected
        // first and the typing replaces it.
        w.HeaderField()->setFocus();
        w.HeaderField()->selectAll();
        QTest::keyClicks(w.HeaderField(), "Given");
        QTest::keyClick(w.HeaderField(), Qt::Key_Tab);
        QTest::keyClicks(w.HeaderField(), "Family");
        w.UIDStartField()->setFocus();
        w.UIDStartField()->selectAll();
        QTest::keyClicks(w.UIDStartField(), "2000");
        // Already stored while the window is still open, each key being taken up as it is typed.
        QCOMPARE(Module1::UIDStart, 2000.0);

        // The keys are sent to different controls on purpose: Return from a text field and Escape
        // from a list must both reach the window's buttons.
        if (how == "OK")
            w.OKButton()->click();
        else if (how == "Cancel")
            w.CancelButton()->click();
        else if (how == "Return")
            QTest::keyClick(w.UIDStartField(), Qt::Key_Return);
        else
            QTest::keyClick(w.DDelimiterBox(), Qt::Key_Escape);
        QVERIFY(!TextSetup::existing());

        // What the controls stored at once stays either way.
        QCOMPARE(Module1::TextDelim, QString("\t"));
        QCOMPARE(Module1::DelimitedTextLineEnding, QString("\n"));
        QCOMPARE(Module1::UIDStart, 2000.0);
        if (stores) {
            // The "<empty>" row is stored as an empty string, while the heading line below keeps
            // the word and ends every heading, the last one included, with a tab.
            QCOMPARE(Module1::sor, QStringList({"<First Name>", "", "<Last Name>"}));
            QCOMPARE(Module1::ctheading, QString("<First Name>\t<empty>\t<Last Name>\t"));
            QCOMPARE(Module1::DelimitedTextHeader, QString("Given\tFamily"));
        } else {
            // After Cancel or Escape the columns, their headings and the header are as empty as
            // before, although the radios and the user ID have already been stored.
            QVERIFY(Module1::sor.isEmpty());
            QVERIFY(Module1::ctheading.isEmpty());
            QVERIFY(Module1::DelimitedTextHeader.isEmpty());
        }
        // The export buttons follow the stored columns.
        QCOMPARE(main.CreateButton()->isEnabled(), stores);
        QCOMPARE(main.previewbutton()->isEnabled(), stores);
        QCOMPARE(main.ExportToServerButton()->isEnabled(), stores);
    }

    void reopensWithWhatOkStored()
    {
        TextSetup& first = openSetup();
        addTags(first, {"<Kavrelund Short Name>", "<empty>", "<Kavrelund Password>"});
        first.SemicolonRadio()->click();
        first.BothRadio()->click();
        first.HeaderField()->setText("Login;Spare;Password");
        first.UIDStartField()->setText("5000");
        first.OKButton()->click();
        // Carries out deletions that are only queued. Without an event loop running here, a closed
        // window waiting for its deletion would still be around when the next one is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        TextSetup& second = openSetup();
        // The stored empty string is shown as "<empty>" again, the reverse of what OK did with it.
        QCOMPARE(columns(second), QStringList({"<Kavrelund Short Name>", "<empty>", "<Kavrelund Password>"}));
        QVERIFY(second.SemicolonRadio()->isChecked());
        QVERIFY(second.BothRadio()->isChecked());
        // A header typed by hand survives the opening (Auto-construct is ticked again).
        QCOMPARE(second.HeaderField()->text(), QString("Login;Spare;Password"));
        QCOMPARE(second.UIDStartField()->text(), QString("5000"));
        QCOMPARE(second.UIDStartField()->selectedText(), QString("5000"));
        QVERIFY(second.OKButton()->isEnabled());
        QVERIFY(second.SampleExportButton()->isEnabled());
        // OK without any change has to store the same values again, so opening and closing the
        // window must not alter a set-up.
        second.OKButton()->click();
        QCOMPARE(Module1::sor, QStringList({"<Kavrelund Short Name>", "", "<Kavrelund Password>"}));
        QCOMPARE(Module1::DelimitedTextHeader, QString("Login;Spare;Password"));
        QCOMPARE(Module1::UIDStart, 5000.0);
    }

    void storedTemplatesShowWithoutBreaks()
    {
        // Stored values can hold characters that the window itself would never let in. The tab and
        // the carriage return disappear on display, so "a\tb\rc" shows as "abc", and OK then
        // stores that shorter form.
        Module1::sor = {"a\tb\rc", ""};
        TextSetup& w = openSetup();
        QCOMPARE(columns(w), QStringList({"abc", "<empty>"}));
        w.OKButton()->click();
        QCOMPARE(Module1::sor, QStringList({"abc", ""}));
    }

    // The users export shares the first user ID: the field shows the one in force, also right after an import.
    void firstUserIdInForceIsShown()
    {
        // Set before the window opens and different from the usual 1025, so the field can only
        // have read it from Module1.
        Module1::UIDStart = 5000;
        TextSetup& w = openSetup();
        QCOMPARE(w.UIDStartField()->text(), QString("5000"));
        w.OKButton()->click();
        QCOMPARE(Module1::UIDStart, 5000.0);
    }

    void okRefusesUserIdsTheDirectoryCannotKeep()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<Kavrelund User ID>"});
        // The column list is valid here, so the refusal can only be due to the number 0.
        w.UIDStartField()->setText("0");
        Module1::alert = {};
        w.OKButton()->click();
        QVERIFY(Module1::alert.pending);
        // A refusal leaves the same window open with nothing stored, so the number can be
        // corrected and OK pressed again, as happens below with 100.
        QCOMPARE(TextSetup::existing(), &w);
        QVERIFY(Module1::sor.isEmpty());
        w.UIDStartField()->setText("100");
        w.OKButton()->click();
        QVERIFY(!TextSetup::existing());
        QCOMPARE(Module1::sor, QStringList{"<Kavrelund User ID>"});
    }

    // ---- The column list ----------------------------------------------------------------------------------------

    void addingColumns()
    {
        TextSetup& w = openSetup();
        // The same tag twice is allowed: columns are not made unique, since a file may need a
        // value in two places.
        addTags(w, {"<empty>", "<First Name>", "<First Name>"});
        QCOMPARE(columns(w), QStringList({"<empty>", "<First Name>", "<First Name>"}));
        QVERIFY(w.OKButton()->isEnabled());
        QVERIFY(w.SampleExportButton()->isEnabled());
        // Adding selects nothing in the column list.
        QCOMPARE(w.DDelimiterBox()->selectedRow(), -1);
        // With no tag selected a double-click adds nothing.
        w.SDelimiterBox()->clearSelection();
        // The handler is called directly, because a real double-click would first select the row
        // it hits and the case without a selection could not arise.
        w.SDelimiterBox_DoubleClick();
        QCOMPARE(columns(w).size(), 3);

        // A drop lands last, wherever it falls; a tag dragged in from anywhere is taken as it is.
        dropText(w.DDelimiterBox(), "<Last Name>", rowCentre(w.DDelimiterBox(), 0));
        QCOMPARE(columns(w).last(), QString("<Last Name>"));
        // A tab or a line break in dropped text would split records and headings: they go.
        dropText(w.DDelimiterBox(), "<City>\t, \r\n<State>", rowCentre(w.DDelimiterBox(), 1));
        // Only the tab, the carriage return and the line feed are taken out. The comma and the
        // space after it stay, which leaves "<City>, <State>" as one column.
        QCOMPARE(columns(w).last(), QString("<City>, <State>"));
        // Three columns by double-click and two by dropping. A drop with a line break inside still
        // counts as one.
        QCOMPARE(columns(w).size(), 5);
    }

    // Return, Enter or Space on a selected row does what a double-click on it does: a tag becomes a column, and
    // a column opens its field editor.
    void theKeyboardChoosesRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void theKeyboardChoosesRows()
    {
        QFETCH(int, key);
        TextSetup& w = openSetup();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        kit::Listbox* tags = w.SDelimiterBox();
        tags->setFocus();
        // Makes the row current without the mouse, so that the key alone is what adds the column.
        tags->setCurrentCell(int(textexport::ExportFieldRows().indexOf("<First Name>")), 0);
        QTest::keyClick(tags, Qt::Key(key));
        QCOMPARE(columns(w), QStringList{"<First Name>"});
        kit::Listbox* list = w.DDelimiterBox();
        list->setFocus();
        list->setCurrentCell(0, 0);
        // Forgets earlier requests, so the list read below holds only what this key press has
        // asked for.
        kit::dialogs::clearRequests();
        QTest::keyClick(list, Qt::Key(key));
        QStringList shown;
        for (const auto& r : kit::dialogs::requests())
            shown << r.title;
        QCOMPARE(shown, QStringList{"EditContainer"});
        // With no row chosen the key adds nothing.
        tags->clearSelection();
        // The focus is moved back explicitly, as the key has to arrive at the tag list and not at
        // the column list used before.
        tags->setFocus();
        QTest::keyClick(tags, Qt::Key(key));
        QCOMPARE(columns(w), QStringList{"<First Name>"});
    }

    // Tab walks out of each list to the next control and round the window back to it; Shift+Tab goes back.
    void tabLeavesEveryList()
    {
        TextSetup& w = openSetup();
        // One column is needed so that "Preview..." is enabled. Tab passes over disabled controls,
        // and the button is expected right after the header field below.
        addTags(w, {"<First Name>"});
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        for (kit::Listbox* list : {w.SDelimiterBox(), w.DDelimiterBox()}) {
            // Collects the controls reached by pressing Tab from this list until it comes back, so
            // the list itself is the last entry.
            const QStringList ring = tabRing(list);
            QVERIFY2(ring.size() > 2, qPrintable(ring.join(", ")));
            QCOMPARE(ring.last(), list->objectName());
            // A count above one would mean that Tab stopped at the list twice on a single round.
            QCOMPARE(ring.count(list->objectName()), 1);
            QVERIFY(ring.contains(QStringLiteral("OKButton")));
            QTest::keyClick(list, Qt::Key_Backtab);
            // The list is the last entry of its ring, so the control before it is the one at size
            // - 2, and that is where Shift+Tab has to go.
            QCOMPARE(QApplication::focusWidget()->objectName(), ring.at(ring.size() - 2));
        }
        // The header field types Tab as a character; Control+Tab leaves it for the next control and Control+Shift+Tab
        // for the one before.
        kit::TextArea* header = w.HeaderField();
        header->setFocus();
        header->setText(QString());
        // A plain Tab must stay in the field, because tab-delimited headers are typed here.
        QTest::keyClick(header, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), header);
        QCOMPARE(header->text(), QStringLiteral("\t"));
        const QStringList ring = tabRing(w.SDelimiterBox());
        const qsizetype at = ring.indexOf(QStringLiteral("HeaderField"));
        // Guards the two lookups that follow: the header must have been found and must have a
        // neighbour after it.
        QVERIFY2(at >= 0 && at + 1 < ring.size(), qPrintable(ring.join(", ")));
        QCOMPARE(ring.at(at + 1), QStringLiteral("SampleExportButton"));
        header->setFocus();
        QTest::keyClick(header, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), ring.at(at - 1));
        // Still a single tab character: leaving the field with the Control key has typed nothing
        // more.
        QCOMPARE(header->text(), QStringLiteral("\t"));
    }

    void reorderingColumns()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<First Name>", "<Last Name>", "<City>"});
        // The row that moves is the selected one. The handler is given only the destination.
        clickRow(w.DDelimiterBox(), 0);
        // The list's own drag within it reports where the row is to go.
        QVERIFY(w.DDelimiterBox()->dragReorderRowsHandler(2, -1));
        // The number 2 is the row's place after the move: "<First Name>" is taken out of row 0,
        // the other two move up, and it becomes row 2.
        QCOMPARE(columns(w), QStringList({"<Last Name>", "<City>", "<First Name>"}));
        // The selection goes along with the moved row, so "Edit..." would still act on the same
        // column.
        QCOMPARE(w.DDelimiterBox()->selectedRow(), 2);
        w.OKButton()->click();
        QCOMPARE(Module1::sor, QStringList({"<Last Name>", "<City>", "<First Name>"}));
    }

    void removingColumns()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<First Name>", "<Last Name>"});
        // Backspace with no row selected removes nothing; forward delete never removes.
        QTest::keyClick(w.DDelimiterBox(), Qt::Key_Backspace);
        QCOMPARE(columns(w).size(), 2);
        clickRow(w.DDelimiterBox(), 0);
        QVERIFY(w.ContainerButton()->isEnabled());
        // The forward delete key is tried while a row is selected, as without a selection the test
        // would prove nothing.
        QTest::keyClick(w.DDelimiterBox(), Qt::Key_Delete);
        QCOMPARE(columns(w).size(), 2);
        QTest::keyClick(w.DDelimiterBox(), Qt::Key_Backspace);
        QCOMPARE(columns(w), QStringList{"<Last Name>"});
        // After a removal no row is selected, so pressing Backspace again cannot take out the next
        // column by accident. It also explains the new click further down.
        QCOMPARE(w.DDelimiterBox()->selectedRow(), -1);
        QVERIFY(!w.ContainerButton()->isEnabled());
        // One column is left, and that is enough for OK. Only the removal of the last one disables
        // it.
        QVERIFY(w.OKButton()->isEnabled());
        clickRow(w.DDelimiterBox(), 0);
        QTest::keyClick(w.DDelimiterBox(), Qt::Key_Backspace);
        QCOMPARE(columns(w), QStringList());
        QVERIFY(!w.OKButton()->isEnabled());
        QVERIFY(!w.SampleExportButton()->isEnabled());
        QVERIFY(!w.ContainerButton()->isEnabled());
    }

    void selectionFollowsEdit()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<First Name>", "<Last Name>"});
        // Starts from a selected row, so that the click below has a selection to clear.
        clickRow(w.DDelimiterBox(), 1);
        QVERIFY(w.ContainerButton()->isEnabled());
        // A click below the rows clears the selection: "Edit…" goes, "OK" and "Preview…" stay.
        QTest::mouseClick(w.DDelimiterBox()->viewport(), Qt::LeftButton, {},
                          QPoint(20, w.DDelimiterBox()->viewport()->height() - 4));
        QCOMPARE(w.DDelimiterBox()->selectedRow(), -1);
        QVERIFY(!w.ContainerButton()->isEnabled());
        QVERIFY(w.OKButton()->isEnabled());
        QVERIFY(w.SampleExportButton()->isEnabled());
    }

    void dragsCarryTheRowText()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<City>"});
        // Asks the list's model for the data a drag of this row would carry, without performing a
        // drag.
        auto carried = [](TextRowList* list, int row) {
            // The caller owns the object that mimeData() returns, so it is held in a smart pointer
            // and freed on every path.
            std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(row, 0)}));
            return data && data->hasText() ? data->text() : QString("(no text)");
        };
        QCOMPARE(carried(w.SDelimiterBox(), 0), QString("<empty>"));
        QCOMPARE(carried(w.SDelimiterBox(), 3), QString("<Last Name>"));
        QCOMPARE(carried(w.XSDelimiterBox(), 5), QString("UniqueID"));
        // Rows of the column list move within it only.
        QCOMPARE(carried(w.DDelimiterBox(), 0), QString("(no text)"));
        // The available lists are sources only. Their rows can be dragged out, but nothing can be
        // dropped in, which keeps the fixed tags complete.
        QVERIFY(w.SDelimiterBox()->dragEnabled());
        QCOMPARE(w.SDelimiterBox()->dragDropMode(), QAbstractItemView::DragOnly);
        QCOMPARE(w.DDelimiterBox()->dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(w.DDelimiterBox()->acceptDrops());
        QVERIFY(w.XDelimiterBox()->acceptDrops());
    }

    void everySecondRowIsStripedFromTheFirst()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<First Name>", "<Last Name>", "<City>", "<State>"});
        // Row 2 would be striped by its position. Selecting it lets the loop check that the
        // highlight is painted over the stripe.
        clickRow(w.DDelimiterBox(), 2);
        for (TextRowList* list : {w.SDelimiterBox(), w.DDelimiterBox(), w.XSDelimiterBox()}) {
            const QImage shot = list->viewport()->grab().toImage();
            // Samples close to the right edge, away from the row's text, so the colour read is the
            // background's.
            auto colourAt = [&](int row) {
                return QColor(shot.pixel(list->viewport()->width() - 4, rowCentre(list, row).y()));
            };
            QCOMPARE(colourAt(0), Stripe);
            QVERIFY(colourAt(1) != Stripe);
            if (list == w.DDelimiterBox())
                QVERIFY(colourAt(2) != Stripe); // the selection's highlight
            else
                QCOMPARE(colourAt(2), Stripe);
            QVERIFY(colourAt(3) != Stripe);
        }
    }

    // Only a position that holds a row is striped: the list's space below its last row is the list's plain
    // background, whatever its row index would be.
    void theSpaceBelowTheLastRowIsNotStriped()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<First Name>", "<Last Name>", "<City>"});
        TextRowList* list = w.DDelimiterBox();
        QCOMPARE(list->rowCount(), 3);
        // One picture of the whole list is used for all samples, so they show the same moment.
        const QImage shot = list->viewport()->grab().toImage();
        const int x = list->viewport()->width() - 4;
        const int rowHeight = list->rowHeight(0);
        QCOMPARE(QColor(shot.pixel(x, rowCentre(list, 2).y())), Stripe);
        // Row 1 is never striped, so its colour serves as the plain background for every
        // comparison that follows.
        const QColor plain(shot.pixel(x, rowCentre(list, 1).y()));
        // Begins where a fourth row would have its centre and goes down by half a row at a time,
        // so positions with an odd and with an even index are both covered.
        for (int below = rowCentre(list, 2).y() + rowHeight; below < shot.height() - 2; below += rowHeight / 2)
            QCOMPARE(QColor(shot.pixel(x, below)), plain);
        // The empty list too.
        list->setRows({});
        // A new picture is needed, since the first one still shows the three rows.
        const QImage empty = list->viewport()->grab().toImage();
        for (int y = 2; y < empty.height() - 2; y += rowHeight / 2)
            QCOMPARE(QColor(empty.pixel(x, y)), plain);
    }

    void firstUserIdTakesDigitsOnly()
    {
        TextSetup& w = openSetup();
        kit::TextField* field = w.UIDStartField();
        field->setFocus();
        field->selectAll();
        QStringList seen;
        // The keys go in one at a time and each state is noted, which shows that the stored number
        // follows every key and not only the end of the input.
        for (const char key : QByteArray("12a4")) {
            QTest::keyClick(field, key);
            seen << field->text() + "=" + QString::number(Module1::UIDStart);
        }
        // The third entry repeats the second: the letter is refused, so neither the text nor the
        // number changes, and 4 then makes 124.
        QCOMPARE(seen, QStringList({"1=1", "12=12", "12=12", "124=124"}));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString("12"));
        // Text set without the keys is read by its leading number.
        field->setText("77ab");
        // Setting the text goes round the key filter, so letters can get into the field. Only the
        // digits in front count: "77ab" gives 77.
        QCOMPARE(Module1::UIDStart, 77.0);
        field->clear();
        // An empty field stores 0, which is the number okRefusesUserIdsTheDirectoryCannotKeep()
        // sees refused.
        QCOMPARE(Module1::UIDStart, 0.0);
    }

    void tabTypesATabIntoTheHeader()
    {
        TextSetup& w = openSetup();
        w.HeaderField()->setFocus();
        QTest::keyClicks(w.HeaderField(), "a");
        QTest::keyClick(w.HeaderField(), Qt::Key_Tab);
        QTest::keyClicks(w.HeaderField(), "b");
        QCOMPARE(w.HeaderField()->text(), QString("a\tb"));
        // The focus has to stay in the header, or the letter after the tab would have gone to
        // another control.
        QCOMPARE(w.focusWidget(), w.HeaderField());
    }

    // ---- The directory-import header ----------------------------------------------------------------------------

    void headerFromTheAttributeLists()
    {
        TextSetup& w = openSetup();
        w.tabRadio()->click();
        w.LFRadio()->click();
        doubleClickRow(w.XSDelimiterBox(), 0); // RecordName
        doubleClickRow(w.XSDelimiterBox(), 3); // Password
        QCOMPARE(w.XDelimiterBox()->rows(), QStringList({"RecordName", "Password"}));
        // The header starts with four character codes: end of record, escape character, field
        // delimiter and value separator. Here line feed is 0x0A and tab 0x09. The record type, the
        // number of attributes and one entry for each attribute follow.
        QCOMPARE(w.HeaderField()->text(), QString("0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 "
                                                  "dsAttrTypeStandard:RecordName dsAttrTypeStandard:Password"));
        // A double-click on the available list leaves the buttons as they were.
        QVERIFY(!w.SampleExportButton()->isEnabled());
        w.CRRadio()->click();
        w.ColonRadio()->click();
        // Two clicks changed two codes: carriage returns made the first 0x0D and the colon made
        // the third 0x3A. The attributes and their count stay as they were.
        QVERIFY(w.HeaderField()->text().startsWith("0x0D 0x5C 0x3A 0x2C dsRecTypeStandard:Users 2 "));
        w.BothRadio()->click();
        // "Both" gives the same first code as line feeds alone, as the header has room for one
        // end-of-record character only.
        QVERIFY(w.HeaderField()->text().startsWith("0x0A 0x5C 0x3A"));

        // Backspace takes the selected attribute out and rebuilds.
        clickRow(w.XDelimiterBox(), 0);
        QTest::keyClick(w.XDelimiterBox(), Qt::Key_Backspace);
        QCOMPARE(w.XDelimiterBox()->rows(), QStringList{"Password"});
        // The count in front of the attributes drops to 1 together with the row. The two must
        // agree for the header to be read correctly.
        QVERIFY(w.HeaderField()->text().endsWith(" 1 dsAttrTypeStandard:Password"));
        // A drop appends and enables OK and Preview…; an empty drop appends nothing.
        dropText(w.XDelimiterBox(), "UniqueID", rowCentre(w.XDelimiterBox(), 0));
        dropText(w.XDelimiterBox(), "", rowCentre(w.XDelimiterBox(), 0));
        QCOMPARE(w.XDelimiterBox()->rows(), QStringList({"Password", "UniqueID"}));
        QVERIFY(w.SampleExportButton()->isEnabled());
        QVERIFY(w.HeaderField()->text().endsWith(" 2 dsAttrTypeStandard:Password dsAttrTypeStandard:UniqueID"));
        // Reordering moves the row; the header keeps the old order until the next rebuild.
        clickRow(w.XDelimiterBox(), 1);
        // The selected row 1 is sent to row 0. Here, too, the number is the final position.
        QVERIFY(w.XDelimiterBox()->dragReorderRowsHandler(0, -1));
        QCOMPARE(w.XDelimiterBox()->rows(), QStringList({"UniqueID", "Password"}));
        QVERIFY(w.HeaderField()->text().endsWith("dsAttrTypeStandard:Password dsAttrTypeStandard:UniqueID"));
    }

    void autoConstructAndHandTypedHeaders()
    {
        TextSetup& w = openSetup();
        doubleClickRow(w.XSDelimiterBox(), 0);
        // Unticking is expected to leave the header built so far in the field. It only stops later
        // changes from rebuilding it.
        w.AutoConstructBox()->click();
        QVERIFY(!w.AutoConstructBox()->isChecked());
        const QString built = w.HeaderField()->text();
        QVERIFY(built.endsWith("dsAttrTypeStandard:RecordName"));
        w.HeaderField()->setText("Login,Name");
        // An attribute and then a delimiter are changed, both of which rebuild the header while
        // the box is ticked. The typed text must survive them.
        doubleClickRow(w.XSDelimiterBox(), 10);
        w.tabRadio()->click();
        QCOMPARE(w.HeaderField()->text(), QString("Login,Name"));
        // Ticking it again builds the header at once.
        w.AutoConstructBox()->click();
        // Both attributes are in the new header, also the one added while the box was off, since
        // the header is always built from the whole list.
        QVERIFY(w.HeaderField()->text().endsWith(" 2 dsAttrTypeStandard:RecordName dsAttrTypeStandard:RealName"));
    }

    void matchLinesTheAttributesUpWithTheColumns()
    {
        TextSetup& w = openSetup();
        // Dropped as text because the available list has the tag only with capitals. The
        // lower-case form checks that matching ignores letter case.
        dropText(w.DDelimiterBox(), "<first name>", {5, 5});
        dropText(w.DDelimiterBox(), "<First Name> <Last Name>", {5, 5});
        addTags(w, {"<Fax Number>"});
        w.MatchButton()->click();
        // One row for each column: a single known tag gives its attribute, while a column with two
        // tags has no single attribute and gives an empty row, so that the third one still stands
        // beside the third column.
        QCOMPARE(w.XDelimiterBox()->rows(), QStringList({"FirstName", "", "FAXNumber"}));
        QVERIFY(w.HeaderField()->text().endsWith(
            " 3 dsAttrTypeStandard:FirstName dsAttrTypeStandard: dsAttrTypeStandard:FAXNumber"));
        w.OKButton()->click();
        // The header read back on the next opening gives the same rows, the empty one included.
        TextSetup& again = openSetup();
        // The rows are recovered from the header text: the bare prefix in the middle of its three
        // entries is read as an empty name and not skipped.
        QCOMPARE(again.XDelimiterBox()->rows(), QStringList({"FirstName", "", "FAXNumber"}));
    }

    // ---- The "Edit Export Field" sheet ----------------------------------------------------------------------------

    void fieldEditor_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("opensWith");
        // A short script that fieldEditor() reads by its beginning, by the word "add" and by its
        // ending. A new row has to use the same wording, or its steps are not carried out.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("stored");
        // "<empty>" is only how an empty column is shown, so the editor opens with no text, and an
        // empty text goes back to "<empty>" on OK.
        QTest::newRow("<empty> opens empty, stays <empty>") << "<empty>"
                                                            << ""
                                                            << "OK"
                                                            << "<empty>";
        // The word is recognised in any letter case and stored in its usual form, so "<EMPTY>"
        // does not become a text of its own.
        QTest::newRow("capitals are <empty>") << "<City>"
                                              << "<City>"
                                              << "type <EMPTY>, OK"
                                              << "<empty>";
        // Return types a line break into the field. It is dropped on OK, as a column has to stay
        // on one line.
        QTest::newRow("typed on two lines, joined") << "<empty>"
                                                    << ""
                                                    << "type two lines, OK"
                                                    << "<First Name><Last Name>";
        QTest::newRow("a tab goes") << "<City>"
                                    << "<City>"
                                    << "set a\tb, OK"
                                    << "ab";
        QTest::newRow("Add right after opening replaces the text") << "<City>"
                                                                   << "<City>"
                                                                   << "add, OK"
                                                                   << "<Last Name>";
        QTest::newRow("Add after a click goes in at the cursor") << "<City>"
                                                                 << "<City>"
                                                                 << "click end, add, OK"
                                                                 << "<City><Last Name>";
        QTest::newRow("Cancel keeps the row") << "<City>"
                                              << "<City>"
                                              << "type x, Cancel"
                                              << "<City>";
        QTest::newRow("Escape keeps the row") << "<City>"
                                              << "<City>"
                                              << "type x, Escape"
                                              << "<City>";
    }
    void fieldEditor()
    {
        QFETCH(QString, row);
        QFETCH(QString, opensWith);
        QFETCH(QString, edit);
        QFETCH(QString, stored);
        TextSetup& w = openSetup();
        // A first column is put in front so that the edited row is row 1. The final comparison
        // then also shows that the neighbour was not touched.
        addTags(w, {"<First Name>", row});
        clickRow(w.DDelimiterBox(), 1);
        QString shown;
        QString selected;
        // The steps must be staged before the click on "Edit...", because they run when the sheet
        // comes up. They note what it opened with before changing anything.
        kit::dialogs::stageWindow("EditContainer", [&](kit::Window* window) {
            auto* e = static_cast<EditContainer*>(window);
            kit::TextArea* field = e->ContainerField();
            shown = field->text();
            selected = field->textCursor().selectedText();
            // Choosing a tag in the menu puts nothing into the text. That is left to the Add
            // button, so this line does no harm to the rows that never press it.
            e->DynamicMenu()->setListIndex(e->DynamicMenu()->findText("<Last Name>"));
            if (edit.startsWith("type <EMPTY>"))
                QTest::keyClicks(field, "<EMPTY>");
            if (edit.startsWith("type two lines")) {
                QTest::keyClicks(field, "<First Name>");
                QTest::keyClick(field, Qt::Key_Return);
                QTest::keyClicks(field, "<Last Name>");
            }
            if (edit.startsWith("set "))
                field->setText("a\tb");
            if (edit.startsWith("click end"))
                field->moveCursor(QTextCursor::End);
            if (edit.contains("add"))
                e->AddButton()->click();
            if (edit.startsWith("type x"))
                QTest::keyClicks(field, "x");
            if (edit.endsWith("OK"))
                e->PushButton1()->click();
            else if (edit.endsWith("Escape"))
                QTest::keyClick(field, Qt::Key_Escape);
            else
                e->PushButton2()->click();
        });
        w.ContainerButton()->click();
        QVERIFY(!EditContainer::existing());
        QCOMPARE(shown, opensWith);
        // The whole text is selected on opening, so typing or Add replaces it. Moving the cursor
        // first clears the selection, and Add then inserts: "<City><Last Name>".
        QCOMPARE(selected, opensWith);
        QCOMPARE(columns(w), QStringList({"<First Name>", stored}));
    }

    void fieldEditorSheet()
    {
        TextSetup& w = openSetup();
        addTags(w, {"<City>"});
        QStringList menu;
        QString title;
        QSize size;
        bool selectAllEnabled = false;
        QString selectedAfterMenu;
        kit::dialogs::stageWindow("EditContainer", [&](kit::Window* window) {
            auto* e = static_cast<EditContainer*>(window);
            // The sheet is made the active window first, since focus and menu state below depend
            // on it.
            e->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(e));
            title = e->windowTitle();
            size = e->contentSize();
            for (int i = 0; i < e->DynamicMenu()->count(); ++i)
                menu << e->DynamicMenu()->itemText(i);
            // Return types a line break; "Select All" selects the whole text wherever the focus is.
            e->ContainerField()->moveCursor(QTextCursor::End);
            QTest::keyClick(e->ContainerField(), Qt::Key_Return);
            // Moves the focus out of the text on purpose, to show that the menu command still
            // finds the field.
            e->AddButton()->setFocus();
            // The menu's enabled state is worked out for a given window, so it has to be refreshed
            // for the sheet before the item is looked at.
            Menu::instance()->enableMenuItems(e);
            selectAllEnabled = Menu::instance()->item("EditSelectAll")->isEnabled();
            QVERIFY(Menu::runCommand("EditSelectAll"));
            selectedAfterMenu = e->ContainerField()->textCursor().selectedText();
            e->PushButton2()->click();
        });
        doubleClickRow(w.DDelimiterBox(), 0);
        QCOMPARE(title, QString("Edit Export Field"));
        QCOMPARE(size, QSize(439, 205));
        QCOMPARE(menu, textexport::EditorTagMenu());
        QCOMPARE(menu.size(), 64);
        QCOMPARE(menu.first(), QString("<First Name>"));
        QVERIFY(!menu.contains("<empty>"));
        QVERIFY(selectAllEnabled);
        // The six characters of "<City>" and one for the line break typed after it, 7 in all. The
        // full length shows that everything was selected.
        QCOMPARE(selectedAfterMenu.size(), 0 + QString("<City>").size() + 1);
        QVERIFY(!EditContainer::existing());

        // A double-click below the rows opens the sheet with no row selected; its OK changes no row.
        kit::dialogs::stageWindow("EditContainer", [](kit::Window* window) {
            auto* e = static_cast<EditContainer*>(window);
            QTest::keyClicks(e->ContainerField(), "<Street>");
            e->PushButton1()->click();
        });
        doubleClickRow(w.DDelimiterBox(), 5);
        // The text typed into the sheet is dropped, because there was no selected row to take it,
        // and no column is added either.
        QCOMPARE(columns(w), QStringList{"<City>"});
    }

    // ---- The "Sample Export" window -------------------------------------------------------------------------------

    void sample_data()
    {
        QTest::addColumn<int>("users");
        QTest::addColumn<int>("rows");
        // The sample shows ten users at the most. With fewer in the table it shows them all, and
        // an empty table gives an empty list without an error.
        QTest::newRow("25 users") << 25 << 10;
        QTest::newRow("4 users") << 4 << 4;
        QTest::newRow("no users") << 0 << 0;
    }
    void sample()
    {
        QFETCH(int, users);
        QFETCH(int, rows);
        smallTable(users);
        // Stored before the window opens, so it appears as the first column. It differs from what
        // is shown later, which tells the window's rows and the stored ones apart.
        Module1::sor = {"<City>"};
        TextSetup& w = openSetup();
        // The rows shown are the window's, before OK: the stored column is gone, two are added.
        clickRow(w.DDelimiterBox(), 0);
        QTest::keyClick(w.DDelimiterBox(), Qt::Key_Backspace);
        addTags(w, {"<Kavrelund Username>", "<Kavrelund User ID>", "<empty>"});
        w.UIDStartField()->setText("1025");
        w.SampleExportButton()->click();
        SampleImport* s = SampleImport::existing();
        QVERIFY(s);
        QVERIFY(s->isVisible());
        QCOMPARE(s->windowTitle(), QString("Sample Export"));
        QCOMPARE(s->contentSize(), QSize(788, 289));
        QCOMPARE(s->content()->maximumHeight(), 289);
        kit::Listbox* list = s->ListBox1();
        // The column headings are the rows of the column list, with "<empty>" kept as a word
        // although its cells are blank.
        QCOMPARE(list->headings(), QStringList({"<Kavrelund Username>", "<Kavrelund User ID>", "<empty>"}));
        QCOMPARE(list->rowCount(), rows);
        for (int r = 0; r < rows; ++r) {
            // One argument fills both places of the pattern, so row 0 reads "Pupil1 Name1" and row
            // 3 "Pupil4 Name4".
            QCOMPARE(list->item(r, 0)->text(), QString("Pupil%1 Name%1").arg(r + 1));
            // The user IDs count up from the number in the field: 1025 for the first row, 1034 for
            // the tenth.
            QCOMPARE(list->item(r, 1)->text(), QString::number(1025 + r));
            QCOMPARE(list->item(r, 2)->text(), QString());
        }
        // The set-up itself is not stored by the sample.
        QCOMPARE(Module1::sor, QStringList{"<City>"});
        s->PushButton1()->click();
        QVERIFY(!SampleImport::existing());
        // Closing the sample leads back to the set-up window it was opened from, which has stayed
        // open with its rows.
        QCOMPARE(TextSetup::existing(), &w);
    }

    void sampleWindowAsItOpens()
    {
        // The window is created directly and not through "Preview...", so its state before any
        // column or row is filled in can be seen.
        SampleImport& s = SampleImport::instance();
        QCOMPARE(s.ListBox1()->columnCount(), 50);
        // There is one width for each of the 50 columns. If the column count is changed, the list
        // of widths has to change with it.
        QCOMPARE(s.ListBox1()->columnWidths().split(',').size(), 50);
        QCOMPARE(s.ListBox1()->columnWidths().split(',').first(), QString("150"));
        QCOMPARE(s.ListBox1()->rowCount(), 0);
        QVERIFY(s.PushButton1()->isDefaultButton());
        QVERIFY(s.StaticText1()->text().contains(QString::fromUtf8("\u201CExporting Fields\u201D")));
        // The result is the width of the column asked for less one, 80 - 1 = 79. The first
        // column's 150 is not added, and counting starts at 0.
        QCOMPARE(SampleImport::separatorX("150,80", 1), 79);
        // There are two widths, at 0 and 1, so index 2 has no column and gives -1.
        QCOMPARE(SampleImport::separatorX("150,80", 2), -1);
        // File > Close Window closes the sample window and no other.
        TextSetup& w = openSetup();
        Q_UNUSED(w);
        QVERIFY(s.menuHandlers().has("FileCloseWindow"));
        // The returned value true reports the command as handled, so it is not passed on to close
        // another window as well.
        QCOMPARE(s.menuHandlers().call("FileCloseWindow"), std::optional<bool>(true));
        QVERIFY(!SampleImport::existing());
        QVERIFY(TextSetup::existing());
    }
};

QTEST_MAIN(TestTextSetupWindow)
#include "tst_textsetupwindow.moc"
