/*
 * Runs a small sheet that takes a name for a new preset and hands it to the window that keeps such
 * presets. Typing enables OK; OK turns the label's text into a folder kind, checks the name, then
 * adds it to the registered caller's pop-up and has the caller save. The callers sit in one table
 * shared by all sheets, so a caller has to be registered under its kind beforehand; without one,
 * OK merely closes the sheet. A refused name leaves the sheet open.
 */
#include "import/ui/ImportSetWindow.h"

#include "accounts/Module1.h"
#include "kit/ui/AnchorLayout.h"
#include "import/ImportPreset.h"
#include "kit/KitString.h"
#include "prefs/PresetFolders.h"

#include <QHash>

namespace {

constexpr int kImportSetWindowWidth = 331;
constexpr int kImportSetWindowHeight = 114;

// Built on first use, so a caller can register at any point of start-up. It holds one caller per
// kind; registering a kind again replaces the earlier one.
QHash<QString, PresetSheetCaller>& callers()
{
    static QHash<QString, PresetSheetCaller> table;
    return table;
}

template <typename C> C* addToSheet(kit::Window* w, const char* name, int l, int t, int width, int height)
{
    auto* c = kit::addControl<C>(w->content(), name, QRect(l, t, width, height));
    c->setFont(kit::layoutFont(QStringLiteral("System"), 12));
    return c;
}

// The preset folder kind that the label's text names: each caller sets its own label.
QString kindOfLabel(const QString& label)
{
    // The label's wording acts as a key here. Text that matches neither comparison falls through
    // to the third kind, so rewording a label at a caller means changing it here too.
    if (kit::Same(label, QStringLiteral("Import Preset Name:")))
        return QStringLiteral("Import");
    if (kit::Same(label, QStringLiteral("Export Preset Name:")))
        return QStringLiteral("Export");
    return QStringLiteral("DORUR Users Setup");
}

} // namespace

ImportSetWindow::ImportSetWindow()
{
    setObjectName(QStringLiteral("ImportSetWindow"));
}

// Forgetting the closed sheet makes get() build a fresh one; otherwise a caller reopening the
// sheet before the deletion would be handed the closed one.
ImportSetWindow& ImportSetWindow::instance()
{
    // A sheet that has closed is gone, even while its deletion is still pending.
    if (ImportSetWindow* old = kit::ImplicitInstance<ImportSetWindow>::existing(); old && old->m_closed)
        kit::ImplicitInstance<ImportSetWindow>::forget();
    return kit::ImplicitInstance<ImportSetWindow>::get();
}

ImportSetWindow* ImportSetWindow::existing()
{
    ImportSetWindow* w = kit::ImplicitInstance<ImportSetWindow>::existing();
    return w && !w->m_closed ? w : nullptr;
}

void ImportSetWindow::registerCaller(const QString& kind, PresetSheetCaller caller)
{
    callers().insert(kind, std::move(caller));
}

void ImportSetWindow::showWithin(QWidget* parent)
{
    showAsSheet(parent);
    EditField1()->setFocus();
}

void ImportSetWindow::Layout()
{
    setWindowTitle(QStringLiteral("Import Preset"));
    setWindowFlags(Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    setContentSize(kImportSetWindowWidth, kImportSetWindowHeight);
    // Minimum and maximum equal the content size, so the sheet cannot be resized.
    setMinimumContentSize(kImportSetWindowWidth, kImportSetWindowHeight);
    setMaximumContentSize(kImportSetWindowWidth, kImportSetWindowHeight);
}

void ImportSetWindow::CreateControls()
{
    new kit::AnchorLayout(content(), QSize(kImportSetWindowWidth, kImportSetWindowHeight));
    auto* name = addToSheet<kit::TextField>(this, "EditField1", 20, 38, 290, 22);
    name->setLimitText(80);
    // textChanged is sent for setText from code as well as for typing, so OK follows the field
    // either way.
    connect(name, &QLineEdit::textChanged, this, [this] { EditField1_TextChange(); });

    auto* label = addToSheet<kit::Label>(this, "StaticText1", 20, 14, 287, 21);
    label->setText(QStringLiteral("Import Preset Name:"));

    auto* ok = addToSheet<kit::PushButton>(this, "OKButton", 246, 78, 69, 20);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);
    ok->setEnabled(false);
    connect(ok, &QAbstractButton::clicked, this, [this] { OKButton_Action(); });

    auto* cancel = addToSheet<kit::PushButton>(this, "CancelButton", 165, 78, 69, 20);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelButton_Action(); });

    // The name field has the focus; the label is passed over.
    label->setFocusPolicy(Qt::NoFocus);
    // Tab goes from the name to OK and then to Cancel, although Cancel stands to the left of OK.
    setTabOrder(name, ok);
    setTabOrder(ok, cancel);
}

void ImportSetWindow::Event_Close()
{
    // Set at closing, not at deletion, because instance() and existing() rely on it in the time
    // between.
    m_closed = true;
}

void ImportSetWindow::EditField1_TextChange()
{
    // Only emptiness counts here: a single space enables OK and is left to presetNameAllowed to
    // judge.
    OKButton()->setEnabled(!EditField1()->text().isEmpty());
}

void ImportSetWindow::OKButton_Action()
{
    // Return reaches OK only while it is enabled, that is while a name is typed.
    const QString name = EditField1()->text();
    if (name.isEmpty())
        return;
    const QString kind = kindOfLabel(StaticText1()->text());

    // The name becomes a file in the preset folder, so it must stay a plain name inside it.
    QString message;
    QString explanation;
    // On a refusal the alert shows the two texts passed in by address. Returning without closing
    // lets the user correct the name.
    if (!importer::presetNameAllowed(name, &message, &explanation)) {
        Module1::Alert(message, explanation, 0, true);
        return;
    }
    const kit::FolderItem folder = Module1::CreatePresetFolder(kind);
    // The name is compared with existing presets only if the folder is there; a single use is
    // enough to refuse it.
    if (folder.isValid() && folder.exists() && importer::presetNameUses(folder.path(), name) > 0) {
        Module1::Alert(QStringLiteral("That preset name is in use."),
                       QStringLiteral("Please choose another name or edit the existing preset \"") + name +
                           QStringLiteral("\" instead."),
                       0, true);
        return;
    }

    const auto caller = callers().constFind(kind);
    if (caller != callers().constEnd()) {
        kit::PopupMenu* menu = caller->presetMenu ? caller->presetMenu() : nullptr;
        // The order matters: the save writes under the pop-up's selected text, so the new row must
        // be added and selected first. With "None" and one preset present, the new name makes the
        // count 3 and is selected at index 2. Without a menu nothing is saved, and the sheet still
        // closes.
        if (menu) {
            menu->addRow(name);
            menu->setListIndex(menu->count() - 1);
            if (caller->saveCurrentSet)
                caller->saveCurrentSet();
        }
    }
    close();
}

void ImportSetWindow::CancelButton_Action()
{
    close();
}
