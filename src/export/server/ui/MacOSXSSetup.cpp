/*
 * Carries the batch settings of the users export between the globals in Module1 and UsersModule
 * and the controls of one modal window. Opening places the window over the main one and fills the
 * controls. OK checks the IDs, writes the controls back to the same globals, refreshes the main
 * window's buttons and saves the chosen preset; Cancel saves the preset but leaves the globals
 * alone. Filling and storing mirror each other, so a setting added to one needs its counterpart in
 * the other.
 */
#include "export/server/ui/MacOSXSSetup.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/services/ExportButtons.h"
#include "app/services/SystemUtil.h"
#include "app/link/MainWindowLink.h"
#include "export/server/SetupSettings.h"
#include "kit/CoopThread.h"
#include "kit/ui/Dialogs.h"

#include <QElapsedTimer>

namespace {

UsersSetupServices defaultServices()
{
    UsersSetupServices s;
    // Milliseconds become sixtieths of a second: 500 ms gives 500 * 60 / 1000 = 30. The static
    // clock starts with the first call, so only the difference between two readings means
    // anything.
    s.ticks = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return double(clock.elapsed()) * 60.0 / 1000.0;
    };
    s.revealInFinder = Module1::RevealinFinder;
    s.resetCreatePreviewButtons = Module1::ResetCreatePreviewButtons;
    return s;
}

} // namespace

UsersSetupServices& usersSetupServices()
{
    // Built once, on first use, and kept for the life of the program, so a replaced member stays
    // replaced for later windows too.
    static UsersSetupServices services = defaultServices();
    return services;
}

MacOSXSSetup::MacOSXSSetup()
{
    setObjectName(QStringLiteral("MacOSXSSetup"));
}

MacOSXSSetup& MacOSXSSetup::instance()
{
    return kit::ImplicitInstance<MacOSXSSetup>::get();
}

MacOSXSSetup* MacOSXSSetup::existing()
{
    return kit::ImplicitInstance<MacOSXSSetup>::existing();
}

int MacOSXSSetup::ShowModal()
{
    return kit::dialogs::showModal(this);
}

QPoint MacOSXSSetup::placement(const QRect& mainWindow, int ownWidth)
{
    // Halving in floating point keeps a half pixel until the end. For a main window at 100 that is
    // 1001 wide and an own width of 772, this gives 100 + 500.5 - 386 = 214.5, which int() cuts to
    // 214. The cut goes towards zero, so -214.5 becomes -214.
    const double left = mainWindow.left() + mainWindow.width() / 2.0 - ownWidth / 2.0;
    return QPoint(int(left), mainWindow.top());
}

void MacOSXSSetup::Layout()
{
    setWindowTitle(QStringLiteral("OS X Users Setup"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint);
    setContentSize(772, 474);
    setMinimumContentSize(772, 474);
    setMaximumContentSize(772, 474);
    setBackgroundColor(QColor(0xE7, 0xE7, 0xE7));
}

void MacOSXSSetup::Event_Open()
{
    if (MainWindowLink* main = mainwindow::existing()) {
        const QRect frame = main->mainWindow().geometry();
        const QPoint at = placement(frame, width());
        // move() places the corner of the frame, while the wanted point is meant for the content
        // area. geometry() leaves the frame out and x() and y() include it, so the differences are
        // the border and title bar thickness to take off.
        move(at.x() - (geometry().x() - x()), at.y() - (geometry().y() - y()));
    }
    // The flag has to be up before the first setter runs, because SaveCurrentSet does nothing
    // while it is set. Without it, half-filled controls could be written into a preset.
    changingset = true;
    fillFromSettings();
    changingset = false;
}

void MacOSXSSetup::fillFromSettings()
{
    ShellField()->setText(Module1::XShell);
    // Zero stands for the unchecked box, as storeSettings writes it. Box and field are not reset
    // here, so with no stored start they keep the state they were created with.
    if (Module1::UIDStart != 0) {
        UIDStartField()->setText(exportusers::setup::wholeNumber(Module1::UIDStart));
        UIDStartField()->setEnabled(true);
        CreateUIDbox()->setChecked(true);
        UIDStartField()->setSelection(0, int(UIDStartField()->text().size()));
    }
    PictureField()->setText(Module1::DORURPicturePath);
    CommentField()->setText(Module1::CommentBatch);
    KeywordsField()->setText(Module1::DORURKeywords);
    if (!Module1::XSharepoint.isEmpty())
        SharepointField()->setText(Module1::XSharepoint);
    AFPServerAddressField()->setText(Module1::AFPURL);
    Pathfield()->setText(Module1::DORURPath);
    // Entry 0 has to be "Short name": storeSettings recognises the choice by that text and not by
    // its index.
    PathMenu()->setCurrentIndex(Module1::DORURHomeShortname ? 0 : 1);
    DiskQuotaField()->setText(exportusers::setup::quotaMegabytes(Module1::DORURDiskQuota));
    GroupExportCheckbox()->setChecked(Module1::DORURExportGroups);
    kit::Listbox* list = GroupExportListBox();
    // The fill stops at the shorter of the stored names and the rows of the list. value() gives 0
    // for a name that has no ID at the same position, so a shorter ID list does no harm.
    for (int k = 0; k < UsersModule::MOSXGroups.size() && k < list->rowCount(); ++k) {
        list->item(k, 0)->setText(UsersModule::MOSXGroups.at(k));
        // An ID of 0 (assigned from the first group ID) shows as an empty cell, as it was typed.
        const int id = UsersModule::MOSXGIDs.value(k);
        list->item(k, 1)->setText(id == 0 ? QString() : exportusers::setup::wholeNumber(id));
        kit::YieldToNextThread();
    }
    GIDStartField()->setText(exportusers::setup::wholeNumber(Module1::GIDStart));
    GIDField()->setText(exportusers::setup::wholeNumber(Module1::GID));
    GIDField()->setSelection(0, int(GIDField()->text().size()));

    // The mail choices and the two typed texts come back from the values of the stored attribute's keys.
    const exportusers::setup::MailSettings mail = exportusers::setup::readMailAttribute(Module1::ASIPMADm);
    switch (mail.state) {
    case exportusers::setup::MailState::Enabled:
        Enablebutton()->setChecked(true);
        break;
    case exportusers::setup::MailState::Forward:
        ForwardButton()->setChecked(true);
        break;
    case exportusers::setup::MailState::None:
        Nonebutton()->setChecked(true);
        break;
    }
    switch (mail.access) {
    case exportusers::setup::MailAccess::PopOnly:
        Poponlybutton()->setChecked(true);
        break;
    case exportusers::setup::MailAccess::ImapOnly:
        IMAPonlybutton()->setChecked(true);
        break;
    case exportusers::setup::MailAccess::Both:
        Bothbutton()->setChecked(true);
        break;
    case exportusers::setup::MailAccess::Unset:
        break;
    }
    if (EmailasForwardCheckbox()->isEnabled() && Module1::DORURUseEmailasForward)
        EmailasForwardCheckbox()->setChecked(true);
    MailLocation()->setText(mail.location);
    MailQuotaField()->setText(mail.quota);

    EmailField()->setText(Module1::DORUREmail);
    AIMField()->setText(Module1::DORURChatAIM);
    ICQField()->setText(Module1::DORURChatICQ);
    JabberField()->setText(Module1::DORURChatJabber);
    MSNField()->setText(Module1::DORURChatMSN);
    YahooField()->setText(Module1::DORURChatYahoo);
    WeblogField()->setText(Module1::DORURWeblog);
    WinProfileField()->setText(Module1::WinProfilePath);
    WinScriptField()->setText(Module1::WinLoginScript);
    const int letter = Module1::WinHD.isEmpty() ? 0 : Module1::WinHD.at(0).unicode();
    // Entry 0 lies before the letters: 'A' is 65 and selects entry 1, 'Z' is 90 and selects 26.
    // Only the first character counts, so "H:" selects entry 8. Anything else, such as an empty
    // text or a lower-case letter, goes into the edit box unchanged.
    if (letter >= 'A' && letter <= 'Z')
        WinHDCombo()->setCurrentIndex(letter - 64);
    else
        WinHDCombo()->setEditText(Module1::WinHD);
    WinPathField()->setText(Module1::WinPath);
}

// Stops at the first value refused, so one click on OK brings up one alert at most. It changes no
// setting, which lets OKButton_Action return with the window still open and the text as typed.
bool MacOSXSSetup::checkIds()
{
    const auto refuse = [](const exportusers::setup::IdCheck& check) {
        if (check.ok)
            return false;
        Module1::Alert(check.message, check.explanation, 2, false);
        return true;
    };
    if (refuse(exportusers::setup::checkUserIdStart(UIDStartField()->text())))
        return false;
    if (refuse(exportusers::setup::checkGroupId(GIDField()->text())))
        return false;
    // The first group ID and the list's IDs are kept in the same 32-bit numbers as the primary group ID.
    if (refuse(exportusers::setup::checkGroupId(GIDStartField()->text())))
        return false;
    if (GroupExportCheckbox()->isChecked()) {
        kit::Listbox* list = GroupExportListBox();
        // Ends at the first empty name, as storeSettings does, so the rows checked are the rows
        // stored. With the names "staff", "" and "admin", the ID beside "admin" is neither checked
        // nor kept.
        for (int k = 0; k < list->rowCount() && !list->item(k, 0)->text().isEmpty(); ++k) {
            if (refuse(exportusers::setup::checkGroupId(list->item(k, 1)->text())))
                return false;
        }
    }
    return true;
}

void MacOSXSSetup::storeSettings()
{
    using exportusers::setup::numericValue;
    Module1::XShell = ShellField()->text();
    Module1::UIDStart = CreateUIDbox()->isChecked() ? numericValue(UIDStartField()->text()) : 0;
    Module1::DORURPicturePath = PictureField()->text().trimmed();
    Module1::CommentBatch = CommentField()->text().trimmed();
    Module1::DORURKeywords = KeywordsField()->text().trimmed();
    Module1::XSharepoint = SharepointField()->text();
    Module1::AFPURL = AFPServerAddressField()->text();
    Module1::DORURHomeShortname = PathMenu()->currentText() == QLatin1String("Short name");
    Module1::DORURPath = Pathfield()->text();
    Module1::DORURDiskQuota = exportusers::setup::quotaBytes(DiskQuotaField()->text());
    Module1::GID = exportusers::setup::toInt32(numericValue(GIDField()->text()));
    if (GroupExportCheckbox()->isChecked()) {
        Module1::DORURExportGroups = true;
        UsersModule::MOSXGroups.clear();
        UsersModule::MOSXGIDs.clear();
        kit::Listbox* list = GroupExportListBox();
        for (int k = 0; k < list->rowCount(); ++k) {
            const QString name = list->item(k, 0)->text();
            if (name.isEmpty())
                break;
            // Name and ID are appended as a pair before the yield, so a thread that runs there
            // finds both lists equally long, though perhaps not yet complete.
            UsersModule::MOSXGroups.append(name);
            UsersModule::MOSXGIDs.append(exportusers::setup::toInt32(numericValue(list->item(k, 1)->text())));
            kit::YieldToNextThread();
        }
    } else {
        // Only the switch is cleared. The stored names and IDs stay, and the next opening lists
        // them again.
        Module1::DORURExportGroups = false;
    }
    Module1::GIDStart = exportusers::setup::toInt32(numericValue(GIDStartField()->text()));
    Module1::DORURUseEmailasForward = EmailasForwardCheckbox()->isChecked();

    exportusers::setup::MailSettings mail;
    mail.state = Nonebutton()->isChecked()      ? exportusers::setup::MailState::None
                 : ForwardButton()->isChecked() ? exportusers::setup::MailState::Forward
                                                : exportusers::setup::MailState::Enabled;
    mail.access = Poponlybutton()->isChecked()    ? exportusers::setup::MailAccess::PopOnly
                  : IMAPonlybutton()->isChecked() ? exportusers::setup::MailAccess::ImapOnly
                  : Bothbutton()->isChecked()     ? exportusers::setup::MailAccess::Both
                                                  : exportusers::setup::MailAccess::Unset;
    mail.location = MailLocation()->text();
    mail.quota = MailQuotaField()->text();
    // The four mail values are packed into one attribute, which readMailAttribute takes apart
    // again at the next opening.
    Module1::ASIPMADm = exportusers::setup::mailAttribute(mail);

    Module1::DORUREmail = EmailField()->text();
    Module1::DORURChatAIM = AIMField()->text();
    Module1::DORURChatICQ = ICQField()->text();
    Module1::DORURChatJabber = JabberField()->text();
    Module1::DORURChatMSN = MSNField()->text();
    Module1::DORURChatYahoo = YahooField()->text();
    Module1::DORURWeblog = WeblogField()->text();
    Module1::WinProfilePath = WinProfileField()->text();
    Module1::WinLoginScript = WinScriptField()->text();
    Module1::WinHD = WinHDCombo()->currentText();
    Module1::WinPath = WinPathField()->text();
}

void MacOSXSSetup::OKButton_Action()
{
    if (!checkIds())
        return;
    storeSettings();
    // Comes after storeSettings because the buttons follow the settings just stored. Calling an
    // empty std::function would throw, hence the test.
    if (usersSetupServices().resetCreatePreviewButtons)
        usersSetupServices().resetCreatePreviewButtons();
    // Saved at once, since close() leads to Event_Close, which switches off the timer that would
    // otherwise do it. CancelButton_Action keeps the same order.
    SaveCurrentSet();
    setModalResult(1);
    close();
}

void MacOSXSSetup::CancelButton_Action()
{
    SaveCurrentSet();
    close();
}

void MacOSXSSetup::Event_Close()
{
    // However the window closes, a save still waiting for the timer goes with it, and the next access builds a
    // fresh window.
    Timer1()->setMode(0);
    kit::ImplicitInstance<MacOSXSSetup>::forget();
}
