#include "export/server/ui/MacOSXSSetup.h"

#include "accounts/Module1.h"
#include "export/server/SetupSettings.h"
#include "import/ui/ImportSetWindow.h"
#include "kit/AsideFile.h"
#include "kit/KitString.h"
#include "kit/OwnFile.h"
#include "prefs/PresetFolders.h"

#include <QDir>
#include <QFile>

// Named presets of the users setup window's controls: one text file per preset in the "DORUR Users Setup Presets"
// folder, listed in the preset pop-up, loaded when chosen, named through the preset-name sheet and written a moment
// after the user stops changing the controls, and again when the window is left with OK or Cancel.

namespace {

const QString kKind = QStringLiteral("DORUR Users Setup");

bool isNone(const QString& name)
{
    return kit::Same(name, QStringLiteral("None"));
}

void presetNotWritten(const QString& reason = QString())
{
    Module1::Alert(QStringLiteral("The preset file could not be written"),
                   kit::withReason(QStringLiteral("Try giving read/write permissions to the Kavrelund folder and all "
                                                  "enclosed files and folders"),
                                   reason),
                   1, true);
}

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void MacOSXSSetup::PresetMenu_Open()
{
    // The preset-name sheet reaches the open window through these two.
    ImportSetWindow::registerCaller(kKind, PresetSheetCaller{[] {
                                                                 MacOSXSSetup* w = existing();
                                                                 return w ? w->PresetMenu() : nullptr;
                                                             },
                                                             [] {
                                                                 if (MacOSXSSetup* w = existing())
                                                                     w->SaveCurrentSet();
                                                             }});
    const kit::FolderItem folder = Module1::CreatePresetFolder(kKind);
    if (!folder.isValid() || !folder.exists())
        return;
    // Only what a choice can load is listed: a name no preset can have (a control character, a leading ".") or
    // whose bytes are no text would be listed, fail to load, and make every later save fail.
    for (const kit::FolderItem& item : folder.children()) {
        if (exportusers::setup::isUsablePresetName(item.name()) && folder.child(item.name()).exists())
            PresetMenu()->addItem(item.name());
    }
}

void MacOSXSSetup::SaveCurrentSet()
{
    if (changingset || isNone(PresetMenu()->currentText()))
        return;
    writePreset(PresetMenu()->currentText());
}

void MacOSXSSetup::writePreset(const QString& name)
{
    const kit::FolderItem folder = Module1::CreatePresetFolder(kKind);
    if (!folder.isValid() || !folder.exists())
        return;
    // A name that would lead out of the preset folder (or to a hidden file) names no preset file.
    if (!exportusers::setup::isUsablePresetName(name)) {
        presetNotWritten();
        return;
    }

    using exportusers::setup::PresetRecord;
    QList<PresetRecord> records;
    const auto add = [&records](const char* key, const QString& value) {
        records.append(PresetRecord{QString::fromLatin1(key), value, QString()});
    };
    add("Shell", ShellField()->text());
    add("UIDstart", UIDStartField()->text());
    add("Picturepath", PictureField()->text().trimmed());
    add("Comment", CommentField()->text().trimmed());
    add("Keywords", KeywordsField()->text().trimmed());
    add("Sharepoint", SharepointField()->text());
    add("AFPURL", AFPServerAddressField()->text());
    add("AddShortName", boolText(PathMenu()->currentText() == QLatin1String("Short name")));
    add("DORURPath", Pathfield()->text());
    add("Quota", DiskQuotaField()->text());
    add("PrimaryGroupID", GIDField()->text());
    add("ExportGroups", boolText(GroupExportCheckbox()->isChecked()));
    kit::Listbox* list = GroupExportListBox();
    for (int k = 0; k < list->rowCount() && !list->item(k, 0)->text().isEmpty(); ++k)
        records.append(PresetRecord{QStringLiteral("GroupList"), list->item(k, 0)->text(), list->item(k, 1)->text()});
    add("NoneEnableForward", Nonebutton()->isChecked()     ? QStringLiteral("None")
                             : Enablebutton()->isChecked() ? QStringLiteral("Enable")
                                                           : QStringLiteral("Forward"));
    add("MailLocation", MailLocation()->text());
    add("MailQuota", MailQuotaField()->text());
    if (Poponlybutton()->isChecked())
        add("POPIMAP", QStringLiteral("POPOnly"));
    else if (IMAPonlybutton()->isChecked())
        add("POPIMAP", QStringLiteral("IMAPOnly"));
    else if (Bothbutton()->isChecked())
        add("POPIMAP", QStringLiteral("Both"));
    add("EmailasForward", boolText(EmailasForwardCheckbox()->isChecked()));
    add("InfoEmail", EmailField()->text());
    add("InfoAIM", AIMField()->text());
    add("InfoICQ", ICQField()->text());
    add("InfoJabber", JabberField()->text());
    add("InfoMSN", MSNField()->text());
    add("InfoYahoo", YahooField()->text());
    add("InfoWeblog", WeblogField()->text());
    add("WinProfilePath", WinProfileField()->text());
    add("WinLoginScript", WinScriptField()->text());
    add("WinHD", WinHDCombo()->currentText());
    add("WinPath", WinPathField()->text());

    // Written aside and then put in place whole, so that a failed save leaves the earlier preset as it was; never
    // through another account's link on the way to the folder (kit/OwnFile.h).
    QString reason = kit::ownFolderRefusal(folder.path());
    if (!reason.isEmpty() || !kit::writeFileAside(QDir(folder.path()).filePath(name),
                                                  exportusers::setup::presetText(records).toUtf8(), &reason)) {
        presetNotWritten(reason);
        return;
    }
    m_presetShown = name;
}

void MacOSXSSetup::setFieldText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setSelection(0, int(field->text().size()));
}

void MacOSXSSetup::applyPresetRecord(const QString& key, const QString& value, const QString& groupId, int& groupRow)
{
    const auto is = [&key](const char* k) { return key == QLatin1String(k); };
    const auto area = [&value](kit::TextArea* a) {
        a->setText(value);
        a->selectAll();
    };
    if (is("Shell"))
        setFieldText(ShellField(), value);
    else if (is("UIDstart"))
        setFieldText(UIDStartField(), value);
    else if (is("Picturepath"))
        setFieldText(PictureField(), value);
    else if (is("Comment"))
        setFieldText(CommentField(), value);
    else if (is("Keywords"))
        setFieldText(KeywordsField(), value);
    else if (is("Sharepoint"))
        area(SharepointField());
    else if (is("AFPURL"))
        area(AFPServerAddressField());
    else if (is("AddShortName"))
        PathMenu()->setCurrentIndex(kit::Same(value, QStringLiteral("true")) ? 0 : 1);
    else if (is("DORURPath"))
        setFieldText(Pathfield(), value);
    else if (is("Quota"))
        setFieldText(DiskQuotaField(), value);
    else if (is("PrimaryGroupID"))
        setFieldText(GIDField(), value);
    else if (is("ExportGroups"))
        GroupExportCheckbox()->setChecked(kit::Same(value, QStringLiteral("true")));
    else if (is("GroupList")) {
        kit::Listbox* list = GroupExportListBox();
        if (groupRow < list->rowCount()) {
            list->item(groupRow, 0)->setText(value);
            list->item(groupRow, 1)->setText(groupId);
            ++groupRow;
        }
    } else if (is("NoneEnableForward")) {
        if (kit::Same(value, QStringLiteral("None")))
            Nonebutton()->setChecked(true);
        else if (kit::Same(value, QStringLiteral("Enable")))
            Enablebutton()->setChecked(true);
        else
            ForwardButton()->setChecked(true);
    } else if (is("MailLocation"))
        setFieldText(MailLocation(), value);
    else if (is("MailQuota"))
        setFieldText(MailQuotaField(), value);
    else if (is("POPIMAP")) {
        if (kit::Same(value, QStringLiteral("POPOnly")))
            Poponlybutton()->setChecked(true);
        else if (kit::Same(value, QStringLiteral("IMAPOnly")))
            IMAPonlybutton()->setChecked(true);
        else
            Bothbutton()->setChecked(true);
    } else if (is("EmailasForward"))
        EmailasForwardCheckbox()->setChecked(kit::Same(value, QStringLiteral("true")));
    else if (is("InfoEmail"))
        setFieldText(EmailField(), value);
    else if (is("InfoAIM"))
        setFieldText(AIMField(), value);
    else if (is("InfoICQ"))
        setFieldText(ICQField(), value);
    else if (is("InfoJabber"))
        setFieldText(JabberField(), value);
    else if (is("InfoMSN"))
        setFieldText(MSNField(), value);
    else if (is("InfoYahoo"))
        setFieldText(YahooField(), value);
    else if (is("InfoWeblog"))
        setFieldText(WeblogField(), value);
    else if (is("WinProfilePath"))
        setFieldText(WinProfileField(), value);
    else if (is("WinLoginScript"))
        setFieldText(WinScriptField(), value);
    else if (is("WinHD"))
        WinHDCombo()->setEditText(value);
    else if (is("WinPath"))
        setFieldText(WinPathField(), value);
}

void MacOSXSSetup::PresetMenu_Change()
{
    const QString name = PresetMenu()->currentText();
    // A save still waiting for the timer belongs to the preset the edits were made under.
    if (Timer1()->mode() != 0 && !isNone(m_presetShown) && m_presetShown != name && !changingset) {
        writePreset(m_presetShown);
        Timer1()->setMode(0);
    }
    m_presetShown = name;
    if (isNone(name))
        return;
    const kit::FolderItem folder = Module1::CreatePresetFolder(kKind);
    if (!folder.isValid() || !folder.exists() || !exportusers::setup::isUsablePresetName(name))
        return;
    const QString path = QDir(folder.path()).filePath(name);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    // A preset is the program's own file: another account's link at its name is not read (kit/OwnFile.h), and
    // "None" is chosen again, so that no change is saved over the link, which stays as it is.
    QFile file(path);
    QString refusal;
    const QString problem = kit::openOwnFile(file, &refusal);
    if (!refusal.isEmpty()) {
        Module1::Alert(QStringLiteral("The preset was not read"),
                       refusal + QStringLiteral(" Remove the link, or have one of them make it, to use the preset."), 1,
                       true);
        // Edits waiting for the timer were saved above under the preset they were made in; none go to this one.
        m_presetShown = QStringLiteral("None");
        PresetMenu()->setCurrentIndex(0);
        return;
    }

    changingset = true;
    kit::Listbox* list = GroupExportListBox();
    for (int r = 0; r < list->rowCount(); ++r) {
        list->item(r, 0)->setText(QString());
        list->item(r, 1)->setText(QString());
    }
    if (problem.isEmpty()) {
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        int groupRow = 0;
        for (const exportusers::setup::PresetRecord& r : exportusers::setup::readPresetText(text))
            applyPresetRecord(r.key, r.value, r.groupId, groupRow);
    }
    changingset = false;
}

void MacOSXSSetup::interfacechange()
{
    keytime = usersSetupServices().ticks();
    if (Timer1()->mode() == 0)
        Timer1()->setMode(2);
}

void MacOSXSSetup::Timer1_Action()
{
    if (keytime + 30 < usersSetupServices().ticks()) {
        SaveCurrentSet();
        Timer1()->setMode(0);
    }
}

void MacOSXSSetup::PushButton1_Action()
{
    ImportSetWindow& sheet = ImportSetWindow::instance();
    sheet.showWithin(this);
    sheet.StaticText1()->setText(QStringLiteral("DORUR Users Setup Preset Name:"));
}

void MacOSXSSetup::PushButton2_Action()
{
    const kit::FolderItem folder = Module1::CreatePresetFolder(kKind);
    if (!folder.isValid() || !folder.exists())
        return;
    folderwasopened = true;
    if (usersSetupServices().revealInFinder)
        usersSetupServices().revealInFinder(folder.posixPath());
}
