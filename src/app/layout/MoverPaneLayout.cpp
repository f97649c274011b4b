/*
 * Fills one page of the panel with a copy-or-move form and connects its events to MoverPane
 * members. Four local helpers fix the page and the settings that labels, location areas, menus and
 * buttons share, so moverPane reads mostly as a table of names, rectangles and captions. Its calls
 * follow stacking order, not the order on screen. moverExclusions adds one more button in a later
 * run, and moverFocus comes last because it looks up the controls of both by name.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "tools/mover/ui/MoverPane.h"

// Page 2 of the page panel: the Mover. Its controls read from top to bottom
// as one instruction with blanks to fill in: which home folders match, what
// is copied or moved from where to where, the options, the progress and the
// report.

namespace layout {

namespace {

// Anchored left and top, so a caption keeps its place and size when the window grows.
kit::Label* fixedText(Builder& b, const char* name, int l, int t, int width, int height, const char* text,
                      Align align = Align::Left, bool multiLine = false)
{
    auto* label = b.add<kit::Label>(name, b.page(2), l, t, width, height, L | T);
    Builder::label(label, QString::fromUtf8(text), align, multiLine);
    return label;
}

// The right anchor makes the area take up width that the window gains. Its right edge is 452 + 383
// = 835, the same as that of the report field (20 + 815).
kit::TextArea* location(Builder& b, const char* name, int top)
{
    auto* area = b.add<kit::TextArea>(name, b.page(2), 452, top, 383, 44, L | T | R);
    Builder::textArea(area, true, false);
    Builder::font(area, 11);
    return area;
}

// chosen counts from 0: ReplacePopup passes 1 and so starts on "Replace".
kit::PopupMenu* menu(Builder& b, const char* name, int l, int t, int width, int height, const QStringList& items,
                     int chosen)
{
    auto* popup = b.add<kit::PopupMenu>(name, b.page(2), l, t, width, height, L | T);
    Builder::items(popup, items, chosen);
    return popup;
}

// Anchors are a parameter because the buttons at the right edge must move with it (T | R), while
// those inside the sentence stay put. Captions hold "…", which is not ASCII, hence fromUtf8.
kit::PushButton* button(Builder& b, const char* name, int l, int t, int width, int anchors, const char* caption)
{
    auto* push = b.add<kit::PushButton>(name, b.page(2), l, t, width, 20, anchors);
    push->setText(QString::fromUtf8(caption));
    return push;
}

} // namespace

void moverPane(Builder& b)
{
    QWidget* page = b.page(2);

    location(b, "SLocText", 67);

    auto* sFolder = b.add<kit::TextField>("SFolder", page, 216, 125, 200, 22, L | T);
    sFolder->setText(QStringLiteral("Documents"));
    auto* dFolder = b.add<kit::TextField>("DFolder", page, 452, 125, 200, 22, L | T);
    dFolder->setText(QStringLiteral("Documents"));

    location(b, "DLocText", 162);

    auto* sMatch = menu(b, "Smatchmenu", 180, 74, 120, 20, {"Username", "Short Name"}, 0);
    b.open(sMatch, &MoverPane::Smatchmenu_Open);

    fixedText(b, "FM1", 20, 67, 155, 33, "For every home folder name that matches the", Align::Left, true);

    auto* choose = button(b, "choosebutton", 337, 74, 100, L | T, "Choose…");
    b.action(choose, &MoverPane::choosebutton_Action);

    fixedText(b, "fm3", 108, 125, 99, 22, "the contents of", Align::Right);
    fixedText(b, "fm5", 20, 162, 143, 34, "of the matching home directory name:", Align::Left, true);

    // The layout itself never enables this button. It spans 716 to 835 and moves with the right
    // edge, while the progress bar beside it, ending at 20 + 673 = 693, stretches; the gap of 23
    // therefore stays the same at any window width.
    auto* migrate = button(b, "MigrateButton", 716, 243, 119, T | R, "Migrate All");
    migrate->setEnabled(false);
    Builder::font(migrate, 12);
    b.action(migrate, &MoverPane::MigrateButton_Action);

    fixedText(b, "fm2", 312, 74, 20, 20, "in");

    auto* dMatch = menu(b, "Dmatchmenu", 180, 167, 120, 20, {"Username", "Short Name"}, 0);
    b.open(dMatch, &MoverPane::Dmatchmenu_Open);

    auto* dChoose = button(b, "Dchoosebutton", 337, 167, 100, L | T, "Choose…");
    b.action(dChoose, &MoverPane::Dchoosebutton_Action);

    fixedText(b, "fm6", 312, 167, 20, 20, "in");

    auto* progress = b.add<kit::ProgressBar>("fmprogressbar", page, 20, 245, 673, 20, L | T | R);
    Builder::progress(progress, 0, 100);

    // A run over tens of thousands of homes reports hundreds of thousands of lines: a view that lays out only what
    // is on screen, so that each tick's lines cost about what finding their line ends costs.
    auto* details = b.add<kit::TextView>("fmDetailsField", page, 20, 308, 815, 229, L | T | R | B);
    // The field is the one control of this page anchored on all four sides, so extra window height
    // goes to it alone.
    Builder::font(details, 11, false, "Monaco");

    // Begins the middle row of the sentence, at top 125: menu 21 to 101, "the contents of" 108 to
    // 207, source folder 216 to 416, "to" 419 to 438, target folder 452 to 652. Widening one part
    // means shifting those to its right.
    auto* copyMove = menu(b, "CMMenu", 21, 125, 80, 22, {"Copy", "Move"}, 0);
    b.open(copyMove, &MoverPane::CMMenu_Open);

    fixedText(b, "fm4", 419, 125, 19, 22, "to", Align::Right);

    auto* save = button(b, "SaveReportButton", 716, 276, 119, T | R, "Save Report…");
    save->setEnabled(false);
    Builder::font(save, 12);
    b.action(save, &MoverPane::SaveReportButton_Action);

    auto* tip = fixedText(b, "FMTip", 21, 21, 814, 20,
                          "Uses imported or formulated Usernames/Names or Short Names. A file or folder names must be "
                          "imported first. Full folder permissions are expected.");
    Builder::font(tip, 11);

    b.add<kit::Separator>("Separator6", page, 21, 47, 814, 8, L | T);
    fixedText(b, "fm8", 20, 278, 61, 20, "Report:");
    // Ends at 81 + 612 = 693, level with the progress bar, and stretches along with it.
    b.add<kit::Separator>("Separator1", page, 81, 285, 612, 8, L | T | R);

    auto* verify = b.add<kit::CheckBox>("VerifyCheckBox", page, 133, 206, 138, 20, L | T);
    verify->setText(QStringLiteral("Verify file count"));
    verify->setChecked(true);

    menu(b, "ReplacePopup", 21, 206, 100, 20, {"Add", "Replace"}, 1);
}

// Kept apart from moverPane because this button belongs to a later creation run. It shares the row
// at 206 with ReplacePopup and VerifyCheckBox, which ends at 133 + 138 = 271, and the left edge
// 337 with both "Choose…" buttons.
void moverExclusions(Builder& b)
{
    auto* exclusions = button(b, "MoverFolderExclusions", 337, 206, 100, L | T, "Exclusions…");
    b.action(exclusions, &MoverPane::MoverFolderExclusions_Action);
}

// Call it after moverPane and moverExclusions, since it names controls of both. The sequence is
// this list, not the creation order, so a new control gets a place in it only by being added here.
void moverFocus(Builder& b)
{
    const MainControls& w = b.w;
    Builder::focusOrder({w.SLocText(), w.SFolder(), w.DFolder(), w.DLocText(), w.Smatchmenu(), w.choosebutton(),
                         w.MigrateButton(), w.Dmatchmenu(), w.Dchoosebutton(), w.fmDetailsField(), w.CMMenu(),
                         w.SaveReportButton(), w.VerifyCheckBox(), w.ReplacePopup(), w.MoverFolderExclusions()});
}

} // namespace layout
