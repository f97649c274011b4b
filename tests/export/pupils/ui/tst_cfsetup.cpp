// "Folders Export Setup" driven as the administrator drives it: its controls, what it shows when it opens, the group
// area that follows "Create parent folders from groups", and what OK, Cancel and the close box do to the four
// settings of the folders export and to the Export tab's buttons.
#include "PupilWindowSupport.h"

#include "export/pupils/PupilSettings.h"
#include "kit/ui/AnchorLayout.h"

using namespace pupilswindow;

namespace {

// Opens the window without the Export tab's "Setup…" button, so it stays open while the case reads
// and drives it. The reference is good until the fixture's cleanup() deletes the window. A case
// that wants settings of its own stores them before this call.
CFSetup& openDirectly()
{
    CFSetup& window = CFSetup::instance();
    window.show();
    return window;
}

// A document counts its closing paragraph separator as a character, hence the "- 1": "Shared" has
// a character count of 7 and its full selection ends at 6. An empty area passes too, with both
// ends at 0.
bool wholeTextSelected(const kit::TextArea* area)
{
    const QTextCursor cursor = area->textCursor();
    return cursor.selectionStart() == 0 && cursor.selectionEnd() == area->document()->characterCount() - 1;
}

// What the window shows, in one line; text area lines are joined by "|".
QString shown(const CFSetup& window)
{
    const kit::TextArea* groupArea = window.ginsidefolderfield();
    QString group = groupArea->text().replace('\r', '|');
    // A disabled area gets its mark whatever its focus and selection. An enabled one is marked
    // only when it has the focus and its whole text is selected; otherwise the text stands alone.
    // The mark falls inside the quotes, so an empty disabled area reads ' (disabled)'.
    if (!groupArea->isEnabled())
        group += " (disabled)";
    else if (window.focusWidget() == groupArea && wholeTextSelected(groupArea))
        group += " (focused, selected)";
    // One arg() call fills the four places in a single pass, so a "%1" inside a folder name would
    // stay as typed.
    return QStringLiteral("%1, groups %2, inside '%3', group inside '%4'")
        .arg(window.NameMenu()->currentText(), window.egfbox()->isChecked() ? "on" : "off",
             window.insidefolderfield()->text().replace('\r', '|'), group);
}

// Names start at index 1; the entry at 0 is a filler, as in the one-entry list launchSettings()
// stores for "no names". The quotes keep blanks and empty names visible: {"", " Docs ", "",
// "Work"} becomes ' Docs ' '' 'Work'.
QString names(const QStringList& list)
{
    QStringList quoted;
    for (qsizetype k = 1; k < list.size(); ++k)
        quoted << "'" + list.at(k) + "'";
    return quoted.join(' ');
}

// The four settings, in one line.
QString stored()
{
    return QStringLiteral("%1, groups %2, inside [%3], group inside [%4]")
        .arg(Module1::CFUseShortName ? "short names" : "user names", Module1::egf ? "on" : "off",
             names(Module1::CFInside), names(Module1::CFGInside));
}

// The administrator's steps: "inside:TEXT" and "group inside:TEXT" type into an area ("\r" a Return), "clear
// inside" and "clear group inside" empty one, "menu:N" chooses an item of NameMenu, "click:NAME" clicks, "close box"
// closes the window from its title bar.
void perform(CFSetup& window, const QStringList& steps)
{
    for (const QString& step : steps) {
        const qsizetype colon = step.indexOf(':');
        // The cut is at the first colon, so an argument may hold colons itself. A step without
        // one, such as "close box", is the whole word with an empty argument.
        const QString what = colon < 0 ? step : step.left(colon);
        const QString arg = colon < 0 ? QString() : step.mid(colon + 1);
        // The ending matches "clear group inside" as well as "group inside". Steps that touch no
        // area leave this pointer unused.
        kit::TextArea* area = what.endsWith("group inside") ? window.ginsidefolderfield() : window.insidefolderfield();
        if (what == "inside" || what == "group inside") {
            // Typing adds to what the area holds. Moving to the end also drops the selection that
            // ticking egfbox makes in the group area; without it the first key would replace the
            // old names. So "group inside:\rStaff" over "Old group" gives two lines.
            area->moveCursor(QTextCursor::End);
            const QStringList lines = arg.split('\r');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Return goes between the parts, so a closing "\r" counts:
                // "Documents\rWork\rShared\r" splits into four parts, the last one empty, and
                // three Returns are typed.
                if (i > 0)
                    QTest::keyClick(area, Qt::Key_Return);
                QTest::keyClicks(area, lines.at(i));
            }
        } else if (what == "clear inside" || what == "clear group inside") {
            area->selectAll();
            QTest::keyClick(area, Qt::Key_Delete);
        } else if (what == "menu") {
            window.NameMenu()->setListIndex(arg.toInt());
        } else if (what == "click") {
            window.control<QAbstractButton>(arg)->click();
        } else if (what == "close box") {
            window.close();
        } else {
            // QFAIL records the failure and returns from perform(), so the remaining steps are not
            // played.
            QFAIL(qPrintable("unknown step " + step));
        }
    }
}

} // namespace

// The fixture's init() gives each case the launch settings and three rows, and its cleanup()
// deletes the set-up window. Cases use throughSetup() to test what closing the window does, and
// openDirectly() to test what it shows.
class TestCFSetup : public SetupWindowCase
{
    Q_OBJECT

    static bool throughSetup(const QStringList& steps, bool enabledBefore = false)
    {
        // The namespace has to be named, because this member hides the function of the same name.
        // Capturing steps by reference is sound since the window is answered before the call
        // returns.
        return pupilswindow::throughSetup(
            FoldersKind, "CFSetup", [&](kit::Window* window) { perform(*static_cast<CFSetup*>(window), steps); },
            enabledBefore);
    }

private slots:

    void frame()
    {
        // Set inside the answer, so the last check also fails when the window was not shown and
        // none of the checks in the answer ran.
        bool modal = false;
        w().ExportSelPopup()->setListIndex(FoldersKind);
        kit::dialogs::stageWindow("CFSetup", [&](kit::Window* window) {
            modal = window->isModal();
            auto* setup = static_cast<CFSetup*>(window);
            QCOMPARE(setup->windowTitle(), QString("Folders Export Setup"));
            QCOMPARE(setup->contentSize(), QSize(641, 283));
            // Minimum and maximum equal to the size mean that the content cannot be resized.
            QCOMPARE(setup->content()->minimumSize(), QSize(641, 283));
            QCOMPARE(setup->content()->maximumSize(), QSize(641, 283));
            QVERIFY(setup->windowFlags() & Qt::WindowCloseButtonHint);
            QVERIFY(setup->OKButton()->isDefaultButton());
            QVERIFY(setup->CancelButton()->isCancelButton());
            // The order of the items matters to the other cases: "menu:0" in their steps means
            // short names.
            QCOMPARE(setup->NameMenu()->count(), 2);
            QCOMPARE(setup->NameMenu()->itemText(0), QString("Short Names"));
            QCOMPARE(setup->NameMenu()->itemText(1), QString("Names/Usernames"));
            // Tab moves on from a text area instead of typing a tab; the areas scroll up and down.
            for (kit::TextArea* area : {setup->insidefolderfield(), setup->ginsidefolderfield()}) {
                QVERIFY(area->tabChangesFocus());
                QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            }
            setup->close();
        });
        w().SetupButton()->click();
        QVERIFY(modal);
    }

    // Each row is named after the control it describes, and controlTable() looks the control up by
    // that name. The texts and states are those of the launch settings.
    void controlTable_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // Rectangles are x, y, width, height within the content. OK ends at 545 + 80 = 625, the
        // same right edge as the group area below (341 + 284), which leaves 16 of the 641 pixels
        // free.
        QTest::newRow("OKButton") << "PushButton" << QRect(545, 249, 80, 20) << "OK" << true;
        QTest::newRow("CancelButton") << "PushButton" << QRect(453, 249, 80, 20) << "Cancel" << true;
        QTest::newRow("egfbox") << "CheckBox" << QRect(341, 14, 250, 20) << "Create parent folders from groups" << true;
        QTest::newRow("StaticText1") << "Label" << QRect(20, 53, 278, 19)
                                     << "Create these folders inside the account folders:" << true;
        QTest::newRow("insidefolderfield") << "TextArea" << QRect(20, 81, 285, 152) << "" << true;
        QTest::newRow("StaticText8") << "Label" << QRect(343, 53, 278, 19)
                                     << "Create these folders inside the group folders:" << true;
        // The one control that starts disabled, because "Create parent folders from groups" is off
        // at launch.
        QTest::newRow("ginsidefolderfield") << "TextArea" << QRect(341, 81, 284, 152) << "" << false;
        QTest::newRow("StaticText2") << "Label" << QRect(20, 14, 121, 20) << "Make folders from:" << true;
        QTest::newRow("NameMenu") << "PopupMenu" << QRect(147, 14, 158, 20) << "Names/Usernames" << true;
    }
    void controlTable()
    {
        QFETCH(QString, cls);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        CFSetup& window = openDirectly();
        // A row name that matches no control gives null here and fails the next check, before the
        // pointer is used.
        auto* c = qobject_cast<QWidget*>(window.findControl(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(c);
        QCOMPARE(controltable::classOf(c), cls);
        QCOMPARE(c->parentWidget(), window.content());
        QCOMPARE(kit::AnchorLayout::of(window.content())->contentRect(c), rect);
        QCOMPARE(controltable::textOf(c), text);
        QCOMPARE(c->isEnabled(), enabled);
    }

    void tabOrder()
    {
        // The walk starts at OK and comes round to it again. Labels drop out because Tab does not
        // reach them, and NameMenu comes last although it stands at the top.
        CFSetup& window = openDirectly();
        QCOMPARE(
            tabChain(window, window.OKButton()),
            (QStringList{"OKButton", "CancelButton", "egfbox", "insidefolderfield", "ginsidefolderfield", "NameMenu"}));
    }

    void opensFromTheSettings_data()
    {
        QTest::addColumn<bool>("shortNames");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QStringList>("inside");
        QTest::addColumn<QStringList>("groupInside");
        QTest::addColumn<QString>("shows");
        QTest::newRow("at launch") << false << false << QStringList{} << QStringList{}
                                   << "Names/Usernames, groups off, inside '', group inside ' (disabled)'";
        QTest::newRow("short names, both lists, groups off: the group area keeps its names, disabled")
            << true << false << QStringList{"Documents", "Work"} << QStringList{"Shared"}
            << "Short Names, groups off, inside 'Documents|Work', group inside 'Shared (disabled)'";
        // The empty second name must survive as an empty line, seen as "||" in the expected text.
        QTest::newRow("groups on: the group area enabled, focused, its text selected")
            << false << true << QStringList{"Documents"} << QStringList{"Shared", "", "Drop Box"}
            << "Names/Usernames, groups on, inside 'Documents', group inside 'Shared||Drop Box (focused, selected)'";
    }
    void opensFromTheSettings()
    {
        QFETCH(bool, shortNames);
        QFETCH(bool, groups);
        QFETCH(QStringList, inside);
        QFETCH(QStringList, groupInside);
        QFETCH(QString, shows);
        // The settings go in before openDirectly(), because the window takes them over as it
        // opens.
        Module1::CFUseShortName = shortNames;
        Module1::egf = groups;
        Module1::CFInside = pupilstest::namesList(inside);
        Module1::CFGInside = pupilstest::namesList(groupInside);
        QCOMPARE(shown(openDirectly()), shows);
    }

    void buttonsAndSettings_data()
    {
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("buttonsAfter");
        const QString on = "export on, preview on, send off";
        const QString off = "export off, preview off, send off";
        // What buttonsAndSettings() stores before the window opens, together with the launch
        // values of the other two settings.
        const QString untouched = "user names, groups off, inside ['Old'], group inside ['Old group']";
        // The Return after "Shared" must not add a fourth, empty name.
        QTest::newRow("three names and a Return after the last")
            << false << QStringList{"clear inside", "inside:Documents\rWork\rShared\r", "click:OKButton"}
            << "user names, groups off, inside ['Documents' 'Work' 'Shared'], group inside ['Old group']" << on;
        QTest::newRow("a blank line between names, blanks kept")
            << false << QStringList{"clear inside", "inside: Docs \r\rWork", "click:OKButton"}
            << "user names, groups off, inside [' Docs ' '' 'Work'], group inside ['Old group']" << on;
        // "Schoolwork of the autumn term" is exactly 29 characters long, so " 2026" is what falls
        // away.
        QTest::newRow("a long name cut to 29 characters")
            << false << QStringList{"clear inside", "inside:Schoolwork of the autumn term 2026", "click:OKButton"}
            << "user names, groups off, inside ['Schoolwork of the autumn term'], group inside ['Old group']" << on;
        // An emptied area gives a list without names, not one empty name. The box is ticked first
        // because the group area takes no keys while it is disabled.
        QTest::newRow("emptied areas hold no names")
            << false << QStringList{"clear inside", "click:egfbox", "clear group inside", "click:OKButton"}
            << "user names, groups on, inside [], group inside []" << on;
        QTest::newRow("short names and group folders")
            << false << QStringList{"menu:0", "click:egfbox", "group inside:\rStaff", "click:OKButton"}
            << "short names, groups on, inside ['Old'], group inside ['Old group' 'Staff']" << on;
        // Unticking the box disables the area but does not discard its text, and OK stores that
        // text while the setting itself is off.
        QTest::newRow("group names typed while on are stored when the box is off again")
            << false << QStringList{"click:egfbox", "group inside:\rStaff", "click:egfbox", "click:OKButton"}
            << "user names, groups off, inside ['Old'], group inside ['Old group' 'Staff']" << on;
        QTest::newRow("Cancel stores nothing")
            << false << QStringList{"menu:0", "click:egfbox", "clear inside", "inside:New", "click:CancelButton"}
            << untouched << off;
        // The buttons stay as an earlier OK left them: Cancel neither turns them on nor off.
        QTest::newRow("Cancel keeps enabled buttons")
            << true << QStringList{"inside:\rNew", "click:CancelButton"} << untouched << on;
        QTest::newRow("the close box stores nothing")
            << false << QStringList{"menu:0", "clear group inside", "close box"} << untouched << off;
    }
    void buttonsAndSettings()
    {
        QFETCH(bool, enabledBefore);
        QFETCH(QStringList, steps);
        QFETCH(QString, settings);
        QFETCH(QString, buttonsAfter);
        // Both lists start filled, so a name wrongly dropped, replaced or added shows up in the
        // stored settings.
        Module1::CFInside = pupilstest::namesList({"Old"});
        Module1::CFGInside = pupilstest::namesList({"Old group"});
        QVERIFY(throughSetup(steps, enabledBefore));
        QCOMPARE(stored(), settings);
        QCOMPARE(exportButtons(), buttonsAfter);
    }

    void okWithNoRowsLeavesTheButtonsOff()
    {
        // Overrides the three rows that init() sets; the next case's init() restores them.
        Module1::numofusers = 0;
        QVERIFY(throughSetup({"menu:0", "click:OKButton"}));
        // Shows that OK did take effect, so the buttons are off for want of rows and not because
        // the click was lost.
        QVERIFY(Module1::CFUseShortName);
        QCOMPARE(exportButtons(), QString("export off, preview off, send off"));
    }

    void reopeningShowsWhatOKStored()
    {
        // The two closing Returns leave two empty lines after the third name, and neither may come
        // back. throughSetup() also checks that the first window is gone, so the one opened next
        // has to read the stored settings.
        QVERIFY(throughSetup({"inside:Documents\rWork\rSchoolwork of the autumn term 2026\r\r", "click:egfbox",
                              "group inside:Shared", "click:OKButton"}));
        // No empty line after the last name, the long name cut, the group area as the box left it.
        QCOMPARE(shown(openDirectly()), QString("Names/Usernames, groups on, inside 'Documents|Work|Schoolwork of the "
                                                "autumn term', group inside 'Shared (focused, selected)'"));
    }

    void groupAreaFollowsItsBox()
    {
        CFSetup& window = openDirectly();
        QTest::keyClicks(window.insidefolderfield(), "Documents");
        // setText() fills the area although it is still disabled, which typed keys could not do.
        window.ginsidefolderfield()->setText("Shared");
        window.egfbox()->click();
        QCOMPARE(shown(window), QString("Names/Usernames, groups on, inside 'Documents', group inside 'Shared "
                                        "(focused, selected)'"));
        // Typing replaces the selected text.
        QTest::keyClicks(window.ginsidefolderfield(), "Staff");
        // Turning the box off again must keep the typed "Staff" and only disable the area. OK is
        // not pressed here: the area follows the box while the window is open.
        window.egfbox()->click();
        QCOMPARE(shown(window),
                 QString("Names/Usernames, groups off, inside 'Documents', group inside 'Staff (disabled)'"));
    }
};

// The include below must stay, since the Q_OBJECT class is declared in this .cpp file and needs
// its moc output here.
QTEST_MAIN(TestCFSetup)
#include "tst_cfsetup.moc"
