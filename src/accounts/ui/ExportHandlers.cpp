// The Export tab's buttons and the Duplicates tab's options: each export kind leads to its set-up window and its
// entry points, and "Append number for duplicates" is kept in step with the duplicate checks that are left.

#include "accounts/MasterPassword.h"
#include "accounts/ExportDispatch.h"
#include "accounts/PaneRules.h"
#include "accounts/ui/AccountsPane.h"
#include "duplicates/DuplicateState.h"
#include "export/direct/ui/DirectExports.h"
#include "export/direct/ui/MacOSXSComputerSetup.h"
#include "export/pupils/ui/CFSetup.h"
#include "export/pupils/ui/PupilExports.h"
#include "export/pupils/ui/PupilSetupWindow.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "export/server/ui/UsersExport.h"
#include "export/text/ExportText.h"
#include "export/text/TextPreview.h"
#include "export/text/ui/TextExportWindows.h"
#include "kit/ui/Dialogs.h"

namespace {

using accountsrules::Entry;
using accountsrules::ExportRequest;

// Turns the entry chosen by the export rules into its Module1 call. Only the folders, TW and LD
// entries look at preview; the others have separate preview and export functions, so for them the
// entry alone decides.
void runEntry(Entry entry, bool preview)
{
    switch (entry) {
    case Entry::PreviewDORUR:
        Module1::PreviewDORUR();
        break;
    case Entry::ExportDORUR:
        Module1::ExportDORUR();
        break;
    case Entry::ExportDORURDirect:
        Module1::ExportDORURDirect();
        break;
    case Entry::PreviewComputerLists:
        Module1::PreviewComputerLists();
        break;
    case Entry::ExportComputerLists:
        Module1::ExportComputerLists();
        break;
    case Entry::ExportComputerListsDirect:
        Module1::ExportComputerListsDirect();
        break;
    case Entry::PreviewText:
        Module1::PreviewText();
        break;
    case Entry::ExportText:
        Module1::ExportText();
        break;
    case Entry::ExportTextDirect:
        Module1::ExportTextDirect();
        break;
    // One function serves both preview and export here, so the flag has to be handed on, together
    // with the link to the set-up windows.
    case Entry::ExportFolders:
        Module1::ExportFolders(preview, exportpupils::ui::windowLink());
        break;
    case Entry::ExportTW:
        Module1::ExportTW(preview, exportpupils::ui::windowLink());
        break;
    case Entry::ExportLD:
        Module1::ExportLD(preview, exportpupils::ui::windowLink());
        break;
    // An Entry without a case of its own ends here and nothing runs, so a newly added value stays
    // silent until it gets one.
    default:
        break;
    }
}

// Bundles what the export rules need from the program as callbacks. The password check keeps a
// reference to the pane, so the result must not outlive w; request() builds a new bundle for each
// button press.
accountsrules::ExportServices programServices(AccountsPane& w)
{
    accountsrules::ExportServices s;
    s.readCustomWordList = [] { Module1::ReadSourceTextCustom(); };
    // The report text and the pass count are reset together, so that a new run does not add to the
    // counts or lines of the last one.
    s.resetDuplicateReport = [] {
        Module1::appendreport.clear();
        Module1::duppass = 0;
    };
    s.clearGroupsFile = [] { Module1::fimg = kit::FolderItem(); };
    // The fields are read when the check runs, not when the bundle is built. The word list is
    // tested only after both password fields have passed, because && stops at the first failure.
    s.checkPassword = [&w] {
        return Module1::CheckPassword(w.MasterKeyField()->text(), w.MasterKeyConfirmField()->text()) &&
               Module1::WordListServes(Module1::pwformulation);
    };
    s.textColumns = [] { return Module1::sor; };
    s.run = runEntry;
    return s;
}

// Shared by the three export buttons, which differ only in the request they pass. The export kind
// is read from the menu at the moment of the press.
void request(AccountsPane& w, ExportRequest which)
{
    accountsrules::runExportRequest(w.ExportSelPopup()->listIndex(), which, programServices(w));
}

// Locking depends on the internal check, the duplicates menu and the user-name formula together. A
// locked box is both cleared and disabled; unlocking only enables it again, so a tick that was
// lost does not come back by itself.
void applyAppendNumberRule(AccountsPane& w)
{
    if (accountsrules::appendNumberLocked(w.InternalDupCheckBox()->value(), w.NIDupPopup()->listIndex(),
                                          Module1::concformat)) {
        Module1::DupNumberBox.value = false;
        Module1::DupNumberBox.enabled = false;
    } else {
        Module1::DupNumberBox.enabled = true;
    }
    // Stands after both branches because the lines above change only the state in Module1; the
    // pane has to be brought in line in either case.
    w.showDupNumberBox();
}

} // namespace

void AccountsPane::ExportSelPopup_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
    // The pane is complete once its controls open: from here on the logic's hooks reach this window.
    connectWindow();
}

void AccountsPane::ExportSelPopup_Change(kit::PopupMenu*)
{
    ResetButtons();
}

void AccountsPane::SetupButton_Action(kit::PushButton*)
{
    const int kind = ExportSelPopup()->listIndex();
    const accountsrules::SetupRoute setup = accountsrules::setupRoute(kind);
    // The switch has no default, so a compiler that checks enum switches can point out a
    // SetupWindow value that has no case yet. A kind without a set-up window simply returns.
    switch (setup.window) {
    case accountsrules::SetupWindow::None:
        return;
    case accountsrules::SetupWindow::MacOSXSSetup:
        kit::dialogs::showModal(&MacOSXSSetup::instance());
        return;
    case accountsrules::SetupWindow::MacOSXSComputerSetup:
        kit::dialogs::showModal(&MacOSXSComputerSetup::instance());
        return;
    case accountsrules::SetupWindow::TextSetup:
        textexport::ui::showSetup();
        return;
    case accountsrules::SetupWindow::CFSetup:
        kit::dialogs::showModal(&CFSetup::instance());
        return;
    case accountsrules::SetupWindow::TWSetup:
        kit::dialogs::showModal(&TWSetup::instance());
        return;
    case accountsrules::SetupWindow::LDSetup:
        kit::dialogs::showModal(&LDSetup::instance());
        return;
    }
}

void AccountsPane::previewbutton_Action(kit::PushButton*)
{
    request(*this, ExportRequest::Preview);
}

void AccountsPane::CreateButton_Action(kit::PushButton*)
{
    request(*this, ExportRequest::Export);
}

void AccountsPane::ExportToServerButton_Action(kit::PushButton*)
{
    request(*this, ExportRequest::Send);
}

// This handler and NIDupPopup_Change run the same rule, since a change of either control can lock
// or unlock the box.
void AccountsPane::InternalDupCheckBox_Action(kit::CheckBox*)
{
    applyAppendNumberRule(*this);
}

void AccountsPane::NIDupPopup_Change(kit::PopupMenu*)
{
    applyAppendNumberRule(*this);
}
