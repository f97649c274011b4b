/*
 * Builds the set-up window of the folder export and carries its controls to and from a
 * FoldersSetupForm. Opening fills the controls from openFoldersSetup(), a change of the tick box
 * runs egfChanged() on a fresh snapshot of them, and OK hands such a snapshot to
 * storeFoldersSetup(). What a setting means is left to those functions; the window only shows and
 * reads.
 */
#include "export/pupils/ui/CFSetup.h"

#include "app/services/ExportButtons.h"
#include "export/pupils/ui/SetupWindowParts.h"

using namespace exportpupils;
using namespace exportpupils::ui;

namespace {

constexpr int kFoldersSetupWidth = 641;
constexpr int kFoldersSetupHeight = 283;

// A text area for one folder name per line: tabs move the focus, lines scroll up and down.
kit::TextArea* addNameArea(kit::Window& window, const char* name, QRect at)
{
    auto* area = addControl<kit::TextArea>(window, name, at.left(), at.top(), at.width(), at.height());
    area->setTabChangesFocus(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return area;
}

kit::Label* addLabel(kit::Window& window, const char* name, const QString& text, QRect at)
{
    auto* label = addControl<kit::Label>(window, name, at.left(), at.top(), at.width(), at.height());
    label->setText(text);
    return label;
}

} // namespace

CFSetup::CFSetup()
{
    setObjectName(QStringLiteral("CFSetup"));
}

void CFSetup::Layout()
{
    setUpFrame(*this, QStringLiteral("Folders Export Setup"), kFoldersSetupWidth, kFoldersSetupHeight);
}

void CFSetup::CreateControls()
{
    auto* ok = addButton(*this, "OKButton", QStringLiteral("OK"), QRect(545, 249, 80, 20), ButtonRole::Default);
    connect(ok, &QAbstractButton::clicked, this, &CFSetup::OKButton_Action);
    auto* cancel =
        addButton(*this, "CancelButton", QStringLiteral("Cancel"), QRect(453, 249, 80, 20), ButtonRole::Cancel);
    connect(cancel, &QAbstractButton::clicked, this, &CFSetup::CancelButton_Action);

    auto* groups = addControl<kit::CheckBox>(*this, "egfbox", 341, 14, 250, 20);
    groups->setText(QStringLiteral("Create parent folders from groups"));
    // Ticking from code runs the action as a click does.
    connect(groups, &QAbstractButton::toggled, this, &CFSetup::egfbox_Action);

    addLabel(*this, "StaticText1", QStringLiteral("Create these folders inside the account folders:"),
             QRect(20, 53, 278, 19));
    addNameArea(*this, "insidefolderfield", QRect(20, 81, 285, 152));
    addLabel(*this, "StaticText8", QStringLiteral("Create these folders inside the group folders:"),
             QRect(343, 53, 278, 19));
    // Starts disabled to match the unticked egfbox, because only a toggle of that box updates this
    // state.
    addNameArea(*this, "ginsidefolderfield", QRect(341, 81, 284, 152))->setEnabled(false);
    addLabel(*this, "StaticText2", QStringLiteral("Make folders from:"), QRect(20, 14, 121, 20));

    auto* names = addControl<kit::PopupMenu>(*this, "NameMenu", 147, 14, 158, 20);
    for (const QString& item : nameMenuItems())
        names->addRow(item);
    // The choice waits for the open event, when the rows it points into are already in the menu.
    addOpenEvent([this] { NameMenu_Open(); });
}

void CFSetup::NameMenu_Open()
{
    NameMenu()->setListIndex(openFoldersSetup().nameMenu);
}

void CFSetup::Event_Open()
{
    placeOverMainWindow(*this);
    const FoldersSetupForm f = openFoldersSetup();
    // Both texts go in before the tick: setChecked() runs egfbox_Action at once, and that reads
    // the fields through form() and may select the whole group text.
    insidefolderfield()->setText(f.inside);
    ginsidefolderfield()->setText(f.groupInside);
    // A stored false needs no call, as the box begins unticked and its field disabled.
    if (f.egf)
        egfbox()->setChecked(true);
}

FoldersSetupForm CFSetup::form() const
{
    FoldersSetupForm f;
    f.nameMenu = NameMenu()->listIndex();
    f.egf = egfbox()->isChecked();
    f.inside = insidefolderfield()->text();
    f.groupInside = ginsidefolderfield()->text();
    f.groupInsideEnabled = ginsidefolderfield()->isEnabled();
    return f;
}

void CFSetup::egfbox_Action()
{
    // Works on a copy, of which only the enabled state and the focus wish are brought back to the
    // controls.
    FoldersSetupForm f = form();
    egfChanged(f);
    kit::TextArea* area = ginsidefolderfield();
    // Must come before setFocus(), since Qt gives a disabled widget no focus.
    area->setEnabled(f.groupInsideEnabled);
    if (f.groupInsideFocused) {
        area->setFocus();
        area->selectAll();
    }
}

void CFSetup::OKButton_Action()
{
    // Stored first, so that the new settings are in place when the buttons are reset.
    storeFoldersSetup(form());
    Module1::ResetCreatePreviewButtons();
    setModalResult(1);
    close();
}

void CFSetup::CancelButton_Action()
{
    // Leaves the settings and the modal result untouched, so what was typed or ticked is dropped.
    close();
}
