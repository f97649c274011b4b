/*
 * Runs one set-up dialog for both products, which differ in their profile (title, height, note,
 * name of the encrypt box) and in a few positions. The controls hold the working state, and a
 * PupilSetupForm carries it in and out. Opening fills them from the stored settings through
 * showForm; ticking the groups box reads them with form(), lets useASIPChanged adjust the result
 * and shows it again. OK stores what form() reads, while Cancel drops it with the window.
 */
#include "export/pupils/ui/PupilSetupWindow.h"

#include "app/services/ExportButtons.h"
#include "export/pupils/ui/SetupWindowParts.h"

#include <QSignalBlocker>

using namespace exportpupils;
using namespace exportpupils::ui;

namespace {

constexpr int kWidth = 350;
const QColor kBlack(0, 0, 0);
// form() recognises a greyed label by comparing with exactly this colour, so showForm must paint
// with the same constant.
const QColor kGrey(128, 128, 128);

} // namespace

PupilSetupWindow::PupilSetupWindow(Product product) : m_product(product) {}

// Throws until CreateControls has bound the box, so form() and showForm() must not run before
// that.
kit::CheckBox* PupilSetupWindow::encryptBox() const
{
    return m_encryptBox ? m_encryptBox : throw kit::NilObjectException();
}

void PupilSetupWindow::Layout()
{
    const ProductProfile& p = profile(m_product);
    setUpFrame(*this, p.setupTitle, kWidth, p.setupHeight);
}

void PupilSetupWindow::CreateControls()
{
    // The two windows differ in a few positions: Lexidrill's are given second.
    const bool tw = m_product == Product::Tapwright;
    // For example pick(256, 250) puts OK at 256 for Tapwright and at 250 for Lexidrill.
    const auto pick = [tw](int tapwright, int lexidrill) { return tw ? tapwright : lexidrill; };
    const ProductProfile& p = profile(m_product);

    auto* ok = addButton(*this, "PushButton1", QStringLiteral("OK"), QRect(pick(256, 250), pick(156, 152), 80, 20),
                         ButtonRole::Default);
    connect(ok, &QAbstractButton::clicked, this, &PupilSetupWindow::PushButton1_Action);
    auto* cancel = addButton(*this, "PushButton2", QStringLiteral("Cancel"),
                             QRect(pick(164, 158), pick(156, 152), 80, 20), ButtonRole::Cancel);
    connect(cancel, &QAbstractButton::clicked, this, &PupilSetupWindow::PushButton2_Action);

    auto* groupLabel = addControl<kit::Label>(*this, "StaticText3", 20, 14, pick(51, 47), pick(21, 22));
    groupLabel->setText(QStringLiteral("Group:"));
    setTextColor(groupLabel, kBlack);
    addControl<kit::TextField>(*this, "WGField", 70, 14, 200, 22);

    auto* useASIP = addControl<kit::CheckBox>(*this, "UseASIPbox", 20, 46, 287, 20);
    useASIP->setText(QStringLiteral("Use imported Groups"));
    // Ticking from code runs the action as a click does.
    connect(useASIP, &QAbstractButton::toggled, this, &PupilSetupWindow::UseASIPbox_Action);
    addControl<kit::CheckBox>(*this, "PupilChooseCheckbox", 20, 72, 272, 20)
        ->setText(QStringLiteral("Pupil Chooses password"));
    // The temporary Latin-1 bytes live until the end of this statement, which is long enough
    // because addControl copies the name into a QString.
    m_encryptBox = addControl<kit::CheckBox>(*this, p.encryptBoxName.toLatin1().constData(), 20, pick(98, 97), 316, 20);
    m_encryptBox->setText(QStringLiteral("Encrypt Password"));

    auto* note = addControl<kit::Label>(*this, "StaticText1", 42, pick(120, 119), 220, 20);
    note->setText(p.setupNote);
    note->setFont(kit::layoutFont(QStringLiteral("System"), 11));
}

void PupilSetupWindow::Event_Open()
{
    placeOverMainWindow(*this);
    showForm(openPupilSetup(m_product));
}

PupilSetupForm PupilSetupWindow::form() const
{
    PupilSetupForm f;
    f.group = WGField()->text();
    f.groupEnabled = WGField()->isEnabled();
    // The label's colour is the only place where the window keeps this flag, so it is read back
    // from the palette.
    f.labelGrey = textColor(StaticText3()) == kGrey;
    f.useASIP = UseASIPbox()->isChecked();
    f.pupilChoose = PupilChooseCheckbox()->isChecked();
    f.encrypt = encryptBox()->isChecked();
    return f;
}

void PupilSetupWindow::showForm(const PupilSetupForm& f)
{
    // The form already holds what the box's action makes of it.
    const QSignalBlocker quiet(UseASIPbox());
    // With signals on, a changed tick would run UseASIPbox_Action here, which would read the
    // controls below before they are filled and show their old values again.
    UseASIPbox()->setChecked(f.useASIP);
    PupilChooseCheckbox()->setChecked(f.pupilChoose);
    encryptBox()->setChecked(f.encrypt);
    WGField()->setText(f.group);
    WGField()->setEnabled(f.groupEnabled);
    // One-way: form() does not read the selection back, so this flag comes from whoever prepared
    // the form.
    if (f.groupSelected)
        WGField()->selectAll();
    setTextColor(StaticText3(), f.labelGrey ? kGrey : kBlack);
}

void PupilSetupWindow::UseASIPbox_Action()
{
    // toggled arrives after the box has changed, so the form already carries the new tick.
    PupilSetupForm f = form();
    useASIPChanged(f, m_product);
    showForm(f);
}

void PupilSetupWindow::PushButton1_Action()
{
    storePupilSetup(form(), m_product);
    Module1::ResetCreatePreviewButtons();
    // Only OK sets a modal result, and it does so before closing; Cancel just closes.
    setModalResult(1);
    close();
}

void PupilSetupWindow::PushButton2_Action()
{
    close();
}

// OneInstance inherits the base's constructor, so the product goes straight to m_product, which is
// const and fixes the profile for the window's life.
TWSetup::TWSetup() : OneInstance(Product::Tapwright)
{
    setObjectName(QStringLiteral("TWSetup"));
}

LDSetup::LDSetup() : OneInstance(Product::Lexidrill)
{
    setObjectName(QStringLiteral("LDSetup"));
}
