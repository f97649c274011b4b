/*
 * Asks for the kind of import source and the text encoding, and leaves the answers in Module1.
 * Event_Open() preselects the encoding stored there, the file and folder buttons switch the group
 * check box off and on, and OK writes both answers before closing. Cancel, or a close without an
 * answer, writes 0 as the kind and leaves the encoding alone. m_answered tells Event_Close()
 * whether a button already gave the answer, and m_closed keeps a closed sheet from being handed
 * out again.
 */
#include "import/ui/ImportChoices.h"

#include "accounts/Module1.h"
#include "kit/ui/AnchorLayout.h"
#include "kit/KitString.h"

namespace {

constexpr int kWidth = 374;
constexpr int kHeight = 207;

template <typename C> C* addToChoices(kit::Window* w, const char* name, int l, int t, int width, int height, int anchors)
{
    return kit::addControl<C>(w->content(), name, QRect(l, t, width, height), anchors);
}

} // namespace

ImportChoices::ImportChoices()
{
    setObjectName(QStringLiteral("ImportChoices"));
}

ImportChoices& ImportChoices::instance()
{
    // A sheet that has closed is gone, even while its deletion is still pending.
    if (ImportChoices* old = kit::ImplicitInstance<ImportChoices>::existing(); old && old->m_closed)
        kit::ImplicitInstance<ImportChoices>::forget();
    return kit::ImplicitInstance<ImportChoices>::get();
}

ImportChoices* ImportChoices::existing()
{
    ImportChoices* w = kit::ImplicitInstance<ImportChoices>::existing();
    return w && !w->m_closed ? w : nullptr;
}

void ImportChoices::Layout()
{
    setWindowTitle(QStringLiteral("Import Choices"));
    setContentSize(kWidth, kHeight);
    setMinimumContentSize(64, 64);
    setMaximumContentSize(32000, 32000);
}

void ImportChoices::CreateControls()
{
    using kit::B;
    using kit::L;
    using kit::R;
    using kit::T;
    new kit::AnchorLayout(content(), QSize(kWidth, kHeight));

    auto* text = addToChoices<kit::RadioButton>(this, "TextButton", 13, 81, 300, 20, L | B);
    text->setText(QStringLiteral("Delimited or XML file"));
    text->setChecked(true);
    connect(text, &QAbstractButton::clicked, this, [this] { TextButton_Action(); });

    auto* folder = addToChoices<kit::RadioButton>(this, "FolderButton", 13, 110, 308, 20, L | B);
    folder->setText(QStringLiteral("Use folder names to create list of user names"));
    connect(folder, &QAbstractButton::clicked, this, [this] { FolderButton_Action(); });

    auto* ok = addToChoices<kit::PushButton>(this, "PushButton1", 274, 165, 80, 20, R | B);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);
    connect(ok, &QAbstractButton::clicked, this, [this] { PushButton1_Action(); });

    auto* cancel = addToChoices<kit::PushButton>(this, "CancelButton", 180, 165, 80, 20, R | B);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelButton_Action(); });

    auto* box = addToChoices<kit::CheckBox>(this, "CheckBox1", 32, 133, 304, 20, L | B);
    box->setText(QStringLiteral("Import first level as groups, second as users"));
    // Disabled to match the file choice checked above; choosing folders enables it.
    box->setEnabled(false);

    auto* label = addToChoices<kit::Label>(this, "StaticText1", 13, 14, 95, 20, L | T);
    label->setText(QStringLiteral("Text Encoding:"));

    auto* menu = addToChoices<kit::PopupMenu>(this, "EncodingMenu", 120, 15, 168, 20, L | T);
    // The order is shared with Event_Open(), which selects by index, and with the names in
    // PushButton1_Action(); a change here has to be made in all three.
    menu->addItems({QStringLiteral("UTF-8"), QStringLiteral("MacRoman"), QStringLiteral("WindowsANSI")});
    menu->setCurrentIndex(0);

    auto* network = addToChoices<kit::RadioButton>(this, "NetworkButton", 13, 49, 155, 20, L | B);
    network->setText(QStringLiteral("Local Network Users"));
}

void ImportChoices::Event_Open()
{
    const QString& stored = Module1::importfileencoding;
    // Row 0, UTF-8, also stands for a stored name that matches neither of the other two.
    int item = 0;
    if (kit::Same(stored, QStringLiteral("MacRoman")))
        item = 1;
    else if (kit::Same(stored, QStringLiteral("WindowsANSI")))
        item = 2;
    EncodingMenu()->setListIndex(item);
}

// clicked() arrives after the state has changed, so a click on this button finds it checked and
// disables the box.
void ImportChoices::TextButton_Action()
{
    CheckBox1()->setEnabled(!TextButton()->isChecked());
}

void ImportChoices::FolderButton_Action()
{
    CheckBox1()->setEnabled(FolderButton()->isChecked());
}

void ImportChoices::PushButton1_Action()
{
    static const QStringList names{QStringLiteral("UTF-8"), QStringLiteral("MacRoman"), QStringLiteral("WindowsANSI")};
    const int item = EncodingMenu()->listIndex();
    // value() falls back to UTF-8 for an index outside the list, such as -1.
    Module1::importfileencoding = names.value(item, names.first());
    // The network choice is tested first and folders are what remains, so the check box counts for
    // folders alone: ticked it gives 4, unticked 3, and its state is ignored for 6 and 1.
    if (NetworkButton()->isChecked())
        Module1::ich = 6;
    else if (TextButton()->isChecked())
        Module1::ich = 1;
    else
        Module1::ich = CheckBox1()->isChecked() ? 4 : 3;
    // Set before close(), because Event_Close() would otherwise take this for a cancel and put ich
    // back to 0.
    m_answered = true;
    close();
}

void ImportChoices::CancelButton_Action()
{
    Module1::ich = 0;
    m_answered = true;
    close();
}

void ImportChoices::Event_Close()
{
    m_closed = true;
    // Closed in any other way (the window manager, an unanswered test): the same as Cancel.
    if (!m_answered)
        Module1::ich = 0;
}
