// The set-up windows of the two education products, "Tapwright Pupils Setup" and "Lexidrill Pupils Setup", driven
// as the administrator drives them: their controls, what they show when they open, the group field that follows
// "Use imported Groups", and what OK, Cancel and the close box do to the settings and to the Export tab's buttons.
#include "PupilWindowSupport.h"

#include "export/pupils/PupilSettings.h"
#include "export/pupils/ui/SetupWindowParts.h"

using namespace pupilswindow;
using exportpupils::Product;

namespace {

// Shows the product's window without blocking, unlike the route through the "Setup…" button, so
// the test can go on working with it after this returns. The reference belongs to the window's own
// singleton, and once the window has been closed a caller should fetch a new one instead of
// keeping it.
PupilSetupWindow& openDirectly(Product product)
{
    // The two window classes are different types, so both branches are cast to their common base
    // to give the conditional expression one type.
    PupilSetupWindow& window = product == Product::Tapwright ? static_cast<PupilSetupWindow&>(TWSetup::instance())
                                                             : static_cast<PupilSetupWindow&>(LDSetup::instance());
    window.show();
    return window;
}

// Turns a product into the value that frame() passes to the export popup as a list index, which
// decides whose window "Setup…" opens.
int kindOf(Product product)
{
    return product == Product::Tapwright ? TapwrightKind : LexidrillKind;
}

// The name under which a staged window is awaited. It has to match the product chosen in the
// popup, because the callbacks cast the window they receive without checking it.
QString windowName(Product product)
{
    return product == Product::Tapwright ? QStringLiteral("TWSetup") : QStringLiteral("LDSetup");
}

// Gives words for the two label colours the tests expect. Any other colour comes out as its
// #rrggbb name, so a failed comparison prints the actual colour.
QString colourName(const QColor& c)
{
    if (c == QColor(0, 0, 0))
        return QStringLiteral("black");
    if (c == QColor(128, 128, 128))
        return QStringLiteral("grey");
    return c.name();
}

// What the window shows, in one line.
QString shown(const PupilSetupWindow& window)
{
    const kit::TextField* field = window.WGField();
    // Counts as selected only when the whole text is selected; a partial selection is left out. An
    // empty field has no selected text, so it reads "group ''" with no " selected" after it, even
    // though both strings are equal.
    const bool selected = field->hasSelectedText() && field->selectedText() == field->text();
    // The first arg() call fills %1 to %4 and the second fills %5 to %7. The group text is already
    // in the string at the second call, so test groups must not contain a percent sign followed by
    // a digit.
    return QStringLiteral("group '%1'%2%3, label %4, imported %5, chooses %6, encrypt %7")
        .arg(field->text(), field->isEnabled() ? QString() : QStringLiteral(" disabled"),
             selected ? QStringLiteral(" selected") : QString(),
             colourName(exportpupils::ui::textColor(window.StaticText3())))
        .arg(window.UseASIPbox()->isChecked() ? "on" : "off", window.PupilChooseCheckbox()->isChecked() ? "on" : "off",
             window.encryptBox()->isChecked() ? "on" : "off");
}

// The four settings of a product, in one line.
QString stored(Product product)
{
    // The profile holds pointers to the settings, so this reads their values at the moment of the
    // call. Called before and after a window is used, it shows whether anything was stored.
    const exportpupils::ProductProfile& p = exportpupils::profile(product);
    // The quotes make leading and trailing blanks of the group visible in the comparison, as in '
    // Year 5 '.
    return QStringLiteral("imported %1, group '%2', chooses %3, encrypt %4")
        .arg(*p.useASIP ? "on" : "off", *p.group, *p.pupilChoose ? "on" : "off", *p.encrypt ? "on" : "off");
}

// Runs the administrator's steps in the window: "type:TEXT" types into the group field, "click:NAME" clicks a
// control, "return" and "escape" press those keys in the window, "close box" closes it from its title bar.
void perform(PupilSetupWindow& window, const QStringList& steps)
{
    // The steps run strictly in order, and the order matters: typing before "click:UseASIPbox"
    // reaches an enabled field, which the tick then empties and disables.
    for (const QString& step : steps) {
        // The prefix is cut off by its length, five characters for "type:" and six for "click:",
        // and the rest is taken as it stands. "type:  Year 5 " therefore types the two leading
        // blanks and the trailing one as well.
        if (step.startsWith("type:"))
            QTest::keyClicks(window.WGField(), step.mid(5));
        else if (step.startsWith("click:"))
            window.control<QAbstractButton>(step.mid(6))->click();
        else if (step == "return")
            QTest::keyClick(window.WGField(), Qt::Key_Return);
        else if (step == "escape")
            QTest::keyClick(window.WGField(), Qt::Key_Escape);
        else if (step == "close box")
            window.close();
        else
            QFAIL(qPrintable("unknown step " + step));
    }
}

} // namespace

// Tests open the window in two ways: through the "Setup…" button, where the checks run in a
// callback while the window is modal, or directly with openDirectly(), where they run in the test
// body. Several expected strings have boxes off that the test itself did not set, so they depend
// on the settings being in that state when the test starts.
class TestPupilSetupWindows : public SetupWindowCase
{
    Q_OBJECT

private slots:

    // The width is 350 for both products and is written into the test; title and height are what
    // differ.
    void frame_data()
    {
        QTest::addColumn<Product>("product");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        QTest::newRow("Tapwright") << Product::Tapwright << "Tapwright Pupils Setup" << 196;
        QTest::newRow("Lexidrill") << Product::Lexidrill << "Lexidrill Pupils Setup" << 192;
    }
    void frame()
    {
        QFETCH(Product, product);
        QFETCH(QString, title);
        QFETCH(int, height);
        // "Setup…" shows the window modally and waits until it closes.
        bool modal = false;
        // The popup selection has to come first, since the button opens the window of the kind
        // that is selected.
        w().ExportSelPopup()->setListIndex(kindOf(product));
        // The callback is registered before the click because the click does not return until the
        // window has closed. It ends by closing the window, which lets the click return.
        kit::dialogs::stageWindow(windowName(product), [&](kit::Window* window) {
            // Kept in a variable outside the callback and checked after the click. If the callback
            // did not run, the value is still false and the test fails.
            modal = window->isModal();
            auto* setup = static_cast<PupilSetupWindow*>(window);
            QCOMPARE(setup->windowTitle(), title);
            QCOMPARE(setup->contentSize(), QSize(350, height));
            // Not resizable, a close box and nothing else in the title bar.
            QCOMPARE(setup->content()->minimumSize(), QSize(350, height));
            // With minimum and maximum both equal to the content size, there is no room to resize
            // in either direction.
            QCOMPARE(setup->content()->maximumSize(), QSize(350, height));
            QVERIFY(setup->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(!(setup->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QVERIFY(setup->PushButton1()->isDefaultButton());
            QVERIFY(setup->PushButton2()->isCancelButton());
            setup->close();
        });
        w().SetupButton()->click();
        QVERIFY(modal);
        // One click must have asked for exactly one window.
        QCOMPARE(asked(kit::dialogs::Kind::Window).size(), 1);
    }

    // One table serves both products, with a rectangle for each. Six controls are in both windows
    // and four entries belong to one window, so the ten entries give sixteen test rows, eight for
    // each product.
    void controlTable_data()
    {
        QTest::addColumn<Product>("product");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        const Product tw = Product::Tapwright;
        const Product ld = Product::Lexidrill;
        struct Row
        {
            const char* name;
            const char* cls;
            QRect tapwright;
            QRect lexidrill;
            const char* text;
        };
        // Positions are within the content area, 350 wide and 196 or 192 high. The Tapwright OK
        // button, for example, ends at 256 + 80 = 336, which is 14 from the right edge, and at 156
        // + 20 = 176, which is 20 from the bottom.
        const Row rows[] = {
            {"PushButton1", "PushButton", {256, 156, 80, 20}, {250, 152, 80, 20}, "OK"},
            {"PushButton2", "PushButton", {164, 156, 80, 20}, {158, 152, 80, 20}, "Cancel"},
            {"StaticText3", "Label", {20, 14, 51, 21}, {20, 14, 47, 22}, "Group:"},
            {"WGField", "TextField", {70, 14, 200, 22}, {70, 14, 200, 22}, ""},
            {"UseASIPbox", "CheckBox", {20, 46, 287, 20}, {20, 46, 287, 20}, "Use imported Groups"},
            {"PupilChooseCheckbox", "CheckBox", {20, 72, 272, 20}, {20, 72, 272, 20}, "Pupil Chooses password"},
            {"EncryptCheckbox", "CheckBox", {20, 98, 316, 20}, {}, "Encrypt Password"},
            {"EncryptCheckbox1", "CheckBox", {}, {20, 97, 316, 20}, "Encrypt Password"},
            {"StaticText1", "Label", {42, 120, 220, 20}, {}, "For Tapwright version 4.1.1 or greater"},
            {"StaticText1", "Label", {}, {42, 119, 220, 20}, "For Lexidrill version 5.1 or greater"},
        };
        for (const Row& r : rows) {
            // An empty {} gives a null rectangle, which marks a control the product's window does
            // not have. EncryptCheckbox thus yields a TWSetup row and no LDSetup row.
            if (!r.tapwright.isNull())
                QTest::addRow("TWSetup %s", r.name) << tw << r.name << r.cls << r.tapwright << r.text;
            if (!r.lexidrill.isNull())
                QTest::addRow("LDSetup %s", r.name) << ld << r.name << r.cls << r.lexidrill << r.text;
        }
    }
    void controlTable()
    {
        QFETCH(Product, product);
        QFETCH(QString, name);
        QFETCH(QString, cls);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        PupilSetupWindow& window = openDirectly(product);
        // The cast gives null if the name is not found or is not a widget, so the check below must
        // come before any use of the pointer.
        auto* c = qobject_cast<QWidget*>(window.findControl(name));
        QVERIFY(c);
        QCOMPARE(controltable::classOf(c), cls);
        QCOMPARE(c->parentWidget(), window.content());
        QCOMPARE(kit::AnchorLayout::of(window.content())->contentRect(c), rect);
        QCOMPARE(controltable::textOf(c), text);
        QVERIFY(c->isEnabled());
        // A widget counts as visible only when its window is shown too, which is why the window is
        // opened and not merely created.
        QVERIFY(c->isVisible());
        // The version note alone is in the small font.
        const QFont expected = name == "StaticText1" ? kit::layoutFont("System", 11) : QFont();
        // A QFont is sized either in pixels or in points and reports -1 for the other. Comparing
        // both values catches a wrong size as well as a size given in the wrong unit.
        QCOMPARE(c->font().pixelSize(), expected.pixelSize());
        QCOMPARE(c->font().pointSize(), expected.pointSize());
    }

    // The two lists differ only in the name of the encrypt box, which ends in 1 in the Lexidrill
    // window.
    void controlsAndTabOrder_data()
    {
        QTest::addColumn<Product>("product");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Tapwright") << Product::Tapwright
                                   << QStringList{"PushButton1", "PushButton2",         "WGField",
                                                  "UseASIPbox",  "PupilChooseCheckbox", "EncryptCheckbox"};
        QTest::newRow("Lexidrill") << Product::Lexidrill
                                   << QStringList{"PushButton1", "PushButton2",         "WGField",
                                                  "UseASIPbox",  "PupilChooseCheckbox", "EncryptCheckbox1"};
    }
    void controlsAndTabOrder()
    {
        QFETCH(Product, product);
        QFETCH(QStringList, order);
        PupilSetupWindow& window = openDirectly(product);
        QStringList named;
        // Only direct children are taken, so widgets that a control may create inside itself do
        // not add to the count.
        for (QWidget* c : window.content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            named << c->objectName();
        // The six controls of the tab order and the two labels. A control added to either window
        // changes this number and needs a row in the control table too.
        QCOMPARE(named.size(), 8);
        // The tab order is the creation order; the labels take no focus.
        QCOMPARE(tabChain(window, window.PushButton1()), order);
    }

    // The left edge is the main window's left plus half the difference in width. For 100 and 800
    // that is 100 + (800 - 350) / 2 = 325; for 855 the half is 252.5 and becomes 252; for 300 at
    // left 10 it is 10 - 25 = -15, so a negative position is not clamped to the screen.
    void placement_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("even width") << QRect(100, 80, 800, 600) << QPoint(325, 80);
        QTest::newRow("odd width: the half pixel is dropped") << QRect(0, 40, 855, 558) << QPoint(252, 40);
        QTest::newRow("a window wider than the main window") << QRect(10, 0, 300, 200) << QPoint(-15, 0);
    }
    void placement()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, at);
        QCOMPARE(exportpupils::ui::placement(main, 350), at);
        // Opened over the real main window: the top edges line up and the window is centred on it.
        w().setGeometry(main);
        // The window is opened after the main window has been moved, because its position is taken
        // from where the main window is at that time.
        PupilSetupWindow& window = openDirectly(Product::Tapwright);
        QCOMPARE(window.geometry().top(), w().geometry().top());
        // The expected position is worked out from the geometry read back from both windows, not
        // from the requested rectangle, so the check still holds if the main window does not take
        // the requested size.
        QCOMPARE(window.geometry().left(), exportpupils::ui::placement(w().geometry(), window.width()).x());
    }

    // Each product gets the same four states. The blanks in " Year 5 " must appear unchanged in
    // the field, and with imported groups on the stored "Year 5" must not appear at all.
    void opensFromTheSettings_data()
    {
        QTest::addColumn<Product>("product");
        QTest::addColumn<bool>("useASIP");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("chooses");
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("shows");
        for (Product p : {Product::Tapwright, Product::Lexidrill}) {
            const char* n = p == Product::Tapwright ? "Tapwright" : "Lexidrill";
            QTest::addRow("%s at launch", n) << p << false << "" << false << false
                                             << "group '', label black, imported off, chooses off, encrypt off";
            QTest::addRow("%s fixed group, selected", n)
                << p << false << " Year 5 " << false << true
                << "group ' Year 5 ' selected, label black, imported off, chooses off, encrypt on";
            QTest::addRow("%s imported groups: field empty, disabled, label grey", n)
                << p << true << "Year 5" << true << false
                << "group '' disabled, label grey, imported on, chooses on, encrypt off";
            QTest::addRow("%s both password boxes", n)
                << p << false << "5A" << true << true
                << "group '5A' selected, label black, imported off, chooses on, encrypt on";
        }
    }
    void opensFromTheSettings()
    {
        QFETCH(Product, product);
        QFETCH(bool, useASIP);
        QFETCH(QString, group);
        QFETCH(bool, chooses);
        QFETCH(bool, encrypt);
        QFETCH(QString, shows);
        // The reference is const but the pointers in it lead to the live settings, so the
        // assignments below change what the window reads. They must come before the window is
        // opened.
        const exportpupils::ProductProfile& p = exportpupils::profile(product);
        *p.useASIP = useASIP;
        *p.group = group;
        *p.pupilChoose = chooses;
        *p.encrypt = encrypt;
        QCOMPARE(shown(openDirectly(product)), shows);
    }

    // Each row gives the starting state (row count, stored group, whether the buttons were
    // enabled), the steps, and the settings and button states expected afterwards.
    void buttonsAndSettings_data()
    {
        QTest::addColumn<Product>("product");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("groupBefore");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("buttonsAfter");
        const QString on = "export on, preview on, send off";
        const QString off = "export off, preview off, send off";
        // Fits only rows that start with the group "stored", since it names that group.
        const QString untouched = "imported off, group 'stored', chooses off, encrypt off";
        for (Product p : {Product::Tapwright, Product::Lexidrill}) {
            const char* n = p == Product::Tapwright ? "Tapwright" : "Lexidrill";
            // The encrypt box has a different name in each window, and perform() finds controls by
            // name.
            const QString encrypt = p == Product::Tapwright ? "click:EncryptCheckbox" : "click:EncryptCheckbox1";
            // The stored group is selected when the window opens, so typing replaces it.
            QTest::addRow("%s OK stores the typed group with its blanks", n)
                << p << 3 << "stored" << false << QStringList{"type:  Year 5 ", "click:PushButton1"}
                << "imported off, group '  Year 5 ', chooses off, encrypt off" << on;
            QTest::addRow("%s Return is OK", n) << p << 3 << "" << false << QStringList{"type:6B", encrypt, "return"}
                                                << "imported off, group '6B', chooses off, encrypt on" << on;
            QTest::addRow("%s OK with both password boxes", n)
                << p << 3 << "" << false << QStringList{"click:PupilChooseCheckbox", encrypt, "click:PushButton1"}
                << "imported off, group '', chooses on, encrypt on" << on;
            // The typed text is dropped when the box is ticked, and OK then leaves the group
            // setting alone. The result is neither "typed" nor the empty text that the disabled
            // field shows.
            QTest::addRow("%s OK with imported groups keeps the stored group", n)
                << p << 3 << "stored" << false << QStringList{"type:typed", "click:UseASIPbox", "click:PushButton1"}
                << "imported on, group 'stored', chooses off, encrypt off" << on;
            // OK is pressed with nothing changed, so the settings read the same as before; what
            // the row tests is that zero pupils keep the export buttons off.
            QTest::addRow("%s OK with no rows leaves the buttons off", n)
                << p << 0 << "stored" << false << QStringList{"click:PushButton1"} << untouched << off;
            QTest::addRow("%s Cancel stores nothing", n)
                << p << 3 << "stored" << false
                << QStringList{"type:x", "click:UseASIPbox", encrypt, "click:PushButton2"} << untouched << off;
            // Starts with the buttons enabled, unlike the Cancel and close box rows. Together they
            // show that leaving without OK keeps the buttons as they were and does not simply
            // switch them off.
            QTest::addRow("%s Escape stores nothing and keeps enabled buttons", n)
                << p << 3 << "stored" << true << QStringList{"click:PupilChooseCheckbox", "escape"} << untouched << on;
            QTest::addRow("%s the close box stores nothing", n)
                << p << 3 << "stored" << false << QStringList{"type:x", "click:PupilChooseCheckbox", "close box"}
                << untouched << off;
        }
    }
    void buttonsAndSettings()
    {
        QFETCH(Product, product);
        QFETCH(int, rows);
        QFETCH(QString, groupBefore);
        QFETCH(bool, enabledBefore);
        QFETCH(QStringList, steps);
        QFETCH(QString, settings);
        QFETCH(QString, buttonsAfter);
        // Set before the window is opened, because the state of the buttons after OK depends on
        // whether there are rows.
        Module1::numofusers = rows;
        *exportpupils::profile(product).group = groupBefore;
        const Product other = product == Product::Tapwright ? Product::Lexidrill : Product::Tapwright;
        // Taken before the steps run, so that the last check can show that the other product's
        // settings did not change.
        const QString otherBefore = stored(other);
        // The steps run inside the callback while the window is open. The settings and buttons are
        // compared after the call, when the window has been dealt with.
        QVERIFY(throughSetup(
            kindOf(product), windowName(product),
            [&](kit::Window* window) { perform(*static_cast<PupilSetupWindow*>(window), steps); }, enabledBefore));
        QCOMPARE(stored(product), settings);
        QCOMPARE(exportButtons(), buttonsAfter);
        // The other product's settings are its own.
        QCOMPARE(stored(other), otherBefore);
    }

    void useImportedGroupsBringsBackTheStoredGroup_data()
    {
        QTest::addColumn<Product>("product");
        QTest::newRow("Tapwright") << Product::Tapwright;
        QTest::newRow("Lexidrill") << Product::Lexidrill;
    }
    void useImportedGroupsBringsBackTheStoredGroup()
    {
        QFETCH(Product, product);
        *exportpupils::profile(product).group = "Year 5";
        PupilSetupWindow& window = openDirectly(product);
        // The stored group is selected on opening, so the typing replaces "Year 5" and the field
        // holds just "typed".
        QTest::keyClicks(window.WGField(), "typed");
        window.UseASIPbox()->click();
        QCOMPARE(shown(window), QString("group '' disabled, label grey, imported on, chooses off, encrypt off"));
        // Unticking brings back the stored group, not the typed text.
        window.UseASIPbox()->click();
        // The group comes back without being selected, unlike on opening, so the expected line has
        // no " selected".
        QCOMPARE(shown(window), QString("group 'Year 5', label black, imported off, chooses off, encrypt off"));
        window.UseASIPbox()->click();
        window.PushButton1()->click();
        // Carries out deletions that closing has postponed, as the test does not return to the
        // event loop before it opens the window again. The reference named window must not be used
        // after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After an OK with the box ticked, the next opening shows it ticked, and unticking shows the group stored
        // before.
        PupilSetupWindow& again = openDirectly(product);
        QCOMPARE(shown(again), QString("group '' disabled, label grey, imported on, chooses off, encrypt off"));
        again.UseASIPbox()->click();
        // Shows that OK with the box ticked did not overwrite the stored group with the empty text
        // of the disabled field.
        QCOMPARE(again.WGField()->text(), QString("Year 5"));
    }

    void eachOpeningIsBuiltAfresh()
    {
        PupilSetupWindow& first = openDirectly(Product::Lexidrill);
        QTest::keyClicks(first.WGField(), "typed");
        first.PupilChooseCheckbox()->click();
        // While a window is open, instance() returns that same object, so a second call does not
        // discard what has been typed.
        QCOMPARE(&LDSetup::instance(), &first);
        first.PushButton2()->click();
        // Cancel must leave no window behind; otherwise the next opening could show the typed text
        // and the ticked box again.
        QVERIFY(!LDSetup::existing());
        QCOMPARE(shown(openDirectly(Product::Lexidrill)),
                 QString("group '', label black, imported off, chooses off, encrypt off"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPupilSetupWindows)
#include "tst_pupilsetupwindows.moc"
