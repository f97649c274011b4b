/*
 * Places the controls of the Accounts page at fixed coordinates and binds their events to
 * AccountsPane methods. The work is split into three calls that share the builder: accountsTabs
 * creates TabPanel1 and its main contents, accountsStatus finds that panel again through b.w and
 * adds to its tabs, and accountsFocus chains the finished controls for the keyboard. accountsTabs
 * therefore has to come first, and accountsFocus has to wait until the formula and password
 * controls it names exist as well.
 */
#include "app/layout/LayoutBuilder.h"
#include "app/layout/Panes.h"
#include "accounts/ExportDispatch.h"
#include "accounts/ui/AccountsPane.h"

#include <QHeaderView>

// Page 0 of the page panel: the Accounts pane. One tab panel with the tabs
// "Data" (the account grid), "Concatenation" (the sample header here, the
// formula tabs in their own files), "Duplicates" and "Export", and under it
// the status line.

namespace layout {

namespace {

// The values are positions in the caption list given to Builder::tabs, so both must be reordered
// together. userNameTab in ConcatenationTab.cpp reaches the Concatenation tab with a literal 1,
// which has to follow any change here.
enum AccountsTab { DataTab = 0, ConcatenationTab = 1, DuplicatesTab = 2, ExportTab = 3 };

// The coordinates are in the same frame as the header's own and are not relative to it: the header
// spans 46 to 88 from the top, and its two rows of labels start at 47 and 64. A label is 20 high,
// so the lower row ends at 84, still inside the header.
kit::Label* sample(Builder& b, QWidget* header, const char* name, int l, int t, int width, int anchors,
                   const char* text, Align align, bool bold)
{
    auto* label = b.add<kit::Label>(name, header, l, t, width, 20, anchors);
    Builder::label(label, QString::fromUtf8(text), align);
    if (bold)
        Builder::font(label, 0, true);
    return label;
}

// The top of 66 and the height of 20 are fixed here so that the buttons of the Export tab share
// one row. Captions go through fromUtf8 because the ellipsis takes several bytes.
kit::PushButton* exportButton(Builder& b, QWidget* tab, const char* name, int l, int width, int anchors,
                              const char* caption)
{
    auto* button = b.add<kit::PushButton>(name, tab, l, 66, width, 20, anchors);
    button->setText(QString::fromUtf8(caption));
    return button;
}

// The grid and the preview list: Geneva 10, a heading row, a horizontal
// scroll bar, rows 16 high, several rows selectable, resizable columns.
void accountList(kit::GridBox* list)
{
    Builder::font(list, 10, false, "Geneva");
    list->setHasHeading(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->verticalHeader()->setDefaultSectionSize(16);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setResizableColumns(true);
    list->setStriped(true);
}

// The box is returned so that the caller can set its state or bind a handler; a caller that needs
// neither may drop the result.
kit::CheckBox* option(Builder& b, QWidget* tab, const char* name, int l, int t, int width, const char* caption)
{
    auto* box = b.add<kit::CheckBox>(name, tab, l, t, width, 20, L | T);
    box->setText(QString::fromUtf8(caption));
    return box;
}

} // namespace

void accountsTabs(Builder& b)
{
    auto* tabs = b.add<kit::TabPanel>("TabPanel1", b.page(0), 20, 12, 815, 519, L | T | R | B);
    Builder::tabs(tabs, {"Data", "Concatenation", "Duplicates", "Export"});
    QWidget* data = Builder::tab(tabs, DataTab);
    QWidget* concatenation = Builder::tab(tabs, ConcatenationTab);
    QWidget* duplicates = Builder::tab(tabs, DuplicatesTab);
    QWidget* exportTab = Builder::tab(tabs, ExportTab);

    auto* header = b.add<kit::Rectangle>("Rectangle4", concatenation, 40, 46, 775, 42, L | T | R);
    Builder::rectangle(header, QColor(0xF3, 0xF3, 0xF3), 1, QColor(0xD2, 0xD2, 0xD2), QColor(0xD2, 0xD2, 0xD2));
    // The two password labels end at the same right edge, 558 + 250 = 808 and 623 + 185 = 808, and
    // are anchored right, so they stay aligned as the header widens. The other four keep their
    // distance from the left.
    sample(b, header, "pwlabel", 558, 64, 250, T | R, "Untitled", Align::Right, false);
    sample(b, header, "StaticText13", 623, 47, 185, T | R, "Password", Align::Right, true);
    sample(b, header, "snlabel", 303, 64, 250, L | T, "Untitled", Align::Centre, false);
    sample(b, header, "ShortNameCenter", 303, 47, 250, L | T, "Short Name", Align::Centre, true);
    sample(b, header, "unlabel", 47, 64, 250, L | T, "Untitled", Align::Left, false);
    sample(b, header, "StaticText5", 47, 47, 162, L | T, "Real Name / Username", Align::Left, true);

    auto* grid = b.add<kit::GridBox>("Grid1", data, 40, 107, 775, 403, L | T | R | B);
    // The grid starts with a single column and a blank heading, so it shows an empty heading row
    // before there is any data. The column count is set before the heading for that column.
    grid->setColumnCount(1);
    accountList(grid);
    grid->setHeadings({QStringLiteral(" ")});
    b.change(grid, &AccountsPane::Grid1_Change);
    b.cellBackgroundPaint(grid, &AccountsPane::Grid1_CellBackgroundPaint);
    b.cellTextChange(grid, &AccountsPane::Grid1_CellTextChange);
    b.compareRows(grid, &AccountsPane::Grid1_CompareRows);

    auto* create = exportButton(b, exportTab, "CreateButton", 564, 95, T | R, "Export…");
    // Export and Preview start disabled. Window1::Event_EnableMenuItems reads the state of these
    // buttons, so it does not switch on the matching menu items until the buttons are enabled.
    create->setEnabled(false);
    b.action(create, &AccountsPane::CreateButton_Action);
    auto* preview = exportButton(b, exportTab, "previewbutton", 457, 95, T | R, "Preview…");
    preview->setEnabled(false);
    b.action(preview, &AccountsPane::previewbutton_Action);
    auto* setup = exportButton(b, exportTab, "SetupButton", 253, 95, L | T, "Setup…");
    b.action(setup, &AccountsPane::SetupButton_Action);

    auto* kind = b.add<kit::PopupMenu>("ExportSelPopup", exportTab, 40, 66, 201, 20, L | T);
    QStringList kinds;
    // The popup is filled in the order of the kind numbers, so the row selected equals the kind:
    // row 0 is kind 0, and the last row is ExportKindCount - 1. Adding an entry in front would
    // break that match.
    for (int k = 0; k < accountsrules::ExportKindCount; ++k)
        kinds << accountsrules::exportKindLabel(k);
    Builder::items(kind, kinds);
    // The handlers are bound after the popup is filled, so adding the items cannot call the change
    // handler with a half-built list.
    b.open(kind, &AccountsPane::ExportSelPopup_Open);
    b.change(kind, &AccountsPane::ExportSelPopup_Change);

    // The conflict report and the append log run to a million lines: a view that lays out only what is on screen.
    auto* report = b.add<kit::TextView>("AppendReportField", duplicates, 40, 123, 775, 387, L | T | R | B);
    Builder::font(report, 12, false, "Monaco");

    auto* internal = option(b, duplicates, "InternalDupCheckBox", 40, 66, 250, "Check internally (recommended)");
    // The box is checked before its handler is bound, so this starting state does not count as a
    // user's action.
    internal->setChecked(true);
    b.action(internal, &AccountsPane::InternalDupCheckBox_Action);
    option(b, duplicates, "MoreOrderlyCheckbox", 551, 91, 284, "More orderly (but slower) short names");
    option(b, duplicates, "DupNumberBox", 531, 66, 284, "Append number for duplicates");
}

// Needs accountsTabs to have run, because the tabs are found through b.w.TabPanel1() and are not
// created here.
void accountsStatus(Builder& b)
{
    auto* tabs = b.w.TabPanel1();
    QWidget* data = Builder::tab(tabs, DataTab);
    QWidget* duplicates = Builder::tab(tabs, DuplicatesTab);
    QWidget* exportTab = Builder::tab(tabs, ExportTab);

    auto* rows = b.add<kit::Label>("NOULabel", data, 691, 67, 124, 20, T | R);
    Builder::label(rows, QStringLiteral("Rows: 0"), Align::Right);
    Builder::font(rows, 11);

    auto* hint = b.add<kit::Label>("StaticText18", data, 162, 66, 303, 21, L | T);
    Builder::label(hint, QStringLiteral("Drag on the leftmost column for multiple selection"));
    Builder::font(hint, 11);

    auto* remove = b.add<kit::PushButton>("RemoveRowButton", data, 40, 67, 110, 20, L | T);
    remove->setText(QStringLiteral("Remove Row"));
    remove->setEnabled(false);
    Builder::font(remove, 12);
    b.action(remove, &AccountsPane::RemoveRowButton_Action);

    // The button ends at 671 + 144 = 815, the right edge of the tab's contents, and leaves 12
    // after Export, which ends at 564 + 95 = 659. The right anchor keeps that spacing when the
    // window is resized.
    auto* send = exportButton(b, exportTab, "ExportToServerButton", 671, 144, T | R, "Send to Server…");
    send->setEnabled(false);
    b.action(send, &AccountsPane::ExportToServerButton_Action);

    auto* node = b.add<kit::PopupMenu>("NIDupPopup", duplicates, 294, 90, 171, 20, L | T);
    // The entries after "None" are written as Open Directory node names and not as prose, so
    // rewording them would change what they name.
    Builder::items(node, {"None", "/LDAPv3/127.0.0.1", "/Local/Default"});
    b.change(node, &AccountsPane::NIDupPopup_Change);

    auto* nodeLabel = b.add<kit::Label>("Label2", duplicates, 60, 90, 228, 20, L | T);
    Builder::label(nodeLabel, QStringLiteral("Check accounts on this computer's:"));

    // An inner tab panel: index 0 holds the preview list and index 1 the log, in the order of the
    // captions.
    auto* results = b.add<kit::TabPanel>("ExportTabPanel", exportTab, 40, 98, 775, 413, L | T | R | B);
    Builder::tabs(results, {"Preview", "Send to Server Log"});

    auto* list = b.add<kit::GridBox>("PreVWindowListBox", Builder::tab(results, 0), 40, 136, 775, 375, L | T | R | B);
    accountList(list);
    b.cellBackgroundPaint(list, &AccountsPane::PreVWindowListBox_CellBackgroundPaint);
    b.compareRows(list, &AccountsPane::PreVWindowListBox_CompareRows);

    auto* log =
        b.add<kit::TextArea>("SendtoServerLogTextArea", Builder::tab(results, 1), 40, 136, 775, 375, L | T | R | B);
    Builder::textArea(log, true, true);

    // The parent is the page and not a tab, so the status line stays visible whichever tab is
    // selected. It starts at 537, just below the tab panel's bottom edge of 12 + 519 = 531.
    auto* status = b.add<kit::Label>("StaticText1", b.page(0), 13, 537, 829, 12, L | R | B);
    Builder::font(status, 10);
}

// Each call makes a separate chain for the controls of one tab, so the chains do not run into
// controls on a hidden tab. The order is the one listed and not the one on screen: Export comes
// before Setup although it lies to its right. A control missing from b.w at this point could not
// be chained.
void accountsFocus(Builder& b)
{
    const MainControls& w = b.w;
    Builder::focusOrder({w.Grid1(), w.RemoveRowButton()});
    Builder::focusOrder(
        {w.AppendReportField(), w.InternalDupCheckBox(), w.MoreOrderlyCheckbox(), w.DupNumberBox(), w.NIDupPopup()});
    Builder::focusOrder({w.CreateButton(), w.previewbutton(), w.SetupButton(), w.ExportSelPopup(),
                         w.ExportToServerButton(), w.PreVWindowListBox(), w.SendtoServerLogTextArea()});
    Builder::focusOrder({w.constructionfield(), w.ucmenu(), w.ucmenu3(), w.ucmenu2(), w.OverwriteUsernameBox(),
                         w.RemoveHyphenBox(), w.StripAccentsBox(), w.CaseMenu(), w.fdbox()});
    Builder::focusOrder({w.constructionfields(), w.ucmenus2(), w.ucmenus3(), w.ucmenus(), w.OverwriteShortnameBox(),
                         w.RemoveHyphenBoxS(), w.StripAccentsBoxS(), w.LowerCaseBox()});
    Builder::focusOrder({w.PresetNamefield(), w.pwconstructionfield(), w.MasterKeyField(), w.MasterKeyConfirmField(),
                         w.UserNameField(), w.ResultField(), w.typemenu(), w.LCBox(), w.oipbox(), w.PasswordFromMenu(),
                         w.GenerateButton()});
}

} // namespace layout
