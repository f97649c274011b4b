// The Export tab's buttons and the Duplicates tab's options: each export kind leads to its set-up window and its
// entry points, and "Append number for duplicates" is kept in step with the duplicate checks that are left.

#include "accounts/MasterPassword.h"
#include "accounts/pane/ExportDispatch.h"
#include "accounts/pane/PaneRules.h"
#include "accounts/pane/PaneWindow.h"
#include "app/Window1.h"
#include "duplicates/DuplicateState.h"
#include "export/server/MacOSXSSetup.h"
#include "export/server/UsersExport.h"
#include "kit/ui/Dialogs.h"

namespace {

using AccountsPane::Entry;
using AccountsPane::ExportRequest;

constexpr int noteIcon = 2;

void sayNotAvailable(const QString& message, const QString& explanation)
{
    Module1::Alert(message, explanation, noteIcon, false);
}

// Must name the same entries as the switch in runEntry: an entry reported as available here but
// without a case there would do nothing and show no message.
bool entryAvailable(Entry entry)
{
    return entry == Entry::PreviewDORUR || entry == Entry::ExportDORUR;
}

void runEntry(Entry entry, bool)
{
    switch (entry) {
    case Entry::PreviewDORUR:
        Module1::PreviewDORUR();
        break;
    case Entry::ExportDORUR:
        Module1::ExportDORUR();
        break;
    default:
        break;
    }
}

// Gathers what runExportRequest needs from the program as callbacks. checkPassword holds the
// window by reference and reads both password fields when it is called, not when the bundle is
// built, so the bundle must not outlive the window; request makes a fresh one for each click.
AccountsPane::ExportServices programServices(Window1& w)
{
    AccountsPane::ExportServices s;
    s.readCustomWordList = [] { Module1::ReadSourceTextCustom(); };
    s.resetDuplicateReport = [] {
        Module1::appendreport.clear();
        Module1::duppass = 0;
    };
    s.clearGroupsFile = [] { Module1::fimg = kit::FolderItem(); };
    s.checkPassword = [&w] {
        return Module1::CheckPassword(w.MasterKeyField()->text(), w.MasterKeyConfirmField()->text());
    };
    s.textColumns = [] { return Module1::sor; };
    s.available = entryAvailable;
    s.run = runEntry;
    s.notAvailable = sayNotAvailable;
    return s;
}

// The shared path of the preview, export and send buttons: the menu gives the export kind, and
// only the request value differs between them.
void request(Window1& w, ExportRequest which)
{
    AccountsPane::runExportRequest(w.ExportSelPopup()->listIndex(), which, programServices(w));
}

// Applies the lock rule, which depends on the duplicate check box, the duplicate menu and the
// stored user-name formula. Locking also removes the tick, so a greyed box cannot leave the option
// on. Unlocking only makes the box available: a tick lost through locking does not come back by
// itself.
void applyAppendNumberRule(Window1& w)
{
    if (AccountsPane::appendNumberLocked(w.InternalDupCheckBox()->value(), w.NIDupPopup()->listIndex(),
                                         Module1::concformat)) {
        Module1::DupNumberBox.value = false;
        Module1::DupNumberBox.enabled = false;
    } else {
        Module1::DupNumberBox.enabled = true;
    }
    AccountsPane::showDupNumberBox(w);
}

} // namespace

void Window1::ExportSelPopup_Open(window1types::PopupMenu* control)
{
    control->setListIndex(0);
    // The pane is complete once its controls open: from here on the logic's hooks reach this window.
    AccountsPane::connectWindow(*this);
}

void Window1::ExportSelPopup_Change(window1types::PopupMenu*)
{
    ResetButtons();
}

void Window1::SetupButton_Action(window1types::PushButton*)
{
    const int kind = ExportSelPopup()->listIndex();
    const AccountsPane::SetupRoute setup = AccountsPane::setupRoute(kind);
    // Three outcomes: a kind with no set-up returns silently, the one set-up window offered here
    // opens as a modal dialog, and a kind routed to another window gets the "not available"
    // message.
    switch (setup.window) {
    case AccountsPane::SetupWindow::None:
        return;
    case AccountsPane::SetupWindow::MacOSXSSetup:
        kit::dialogs::showModal(&MacOSXSSetup::instance());
        return;
    default:
        sayNotAvailable(AccountsPane::notAvailableMessage(kind, QStringLiteral("Setup")),
                        AccountsPane::notAvailableExplanation());
        return;
    }
}

void Window1::previewbutton_Action(window1types::PushButton*)
{
    request(*this, ExportRequest::Preview);
}

void Window1::CreateButton_Action(window1types::PushButton*)
{
    request(*this, ExportRequest::Export);
}

void Window1::ExportToServerButton_Action(window1types::PushButton*)
{
    request(*this, ExportRequest::Send);
}

void Window1::InternalDupCheckBox_Open(window1types::CheckBox*) {}

void Window1::InternalDupCheckBox_Action(window1types::CheckBox*)
{
    // Called here and from NIDupPopup_Change, since either control can change the answer of the
    // lock rule.
    applyAppendNumberRule(*this);
}

void Window1::NIDupPopup_Change(window1types::PopupMenu*)
{
    applyAppendNumberRule(*this);
}
