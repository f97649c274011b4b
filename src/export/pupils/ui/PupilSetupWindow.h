#pragma once

#include "export/pupils/PupilProduct.h"
#include "export/pupils/PupilSetup.h"
#include "export/pupils/ui/SetupWindowParts.h"
#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The set-up window of one education product's pupil files: the class folder (one fixed name, or each pupil's
// imported group), whether the pupil chooses the password, and whether the password is written enciphered. Shown
// modally from "Setup…"; it keeps nothing of its own: it opens from the product's four settings and only OK writes
// them back and makes the Export tab's buttons usable again. TWSetup and LDSetup are the two products' windows.
class PupilSetupWindow : public kit::Window
{
    Q_OBJECT
public:
    exportpupils::Product product() const { return m_product; }

    // Controls, in creation order (also the tab order).
#define KAV_PUPILSETUPWINDOW_CONTROLS(X)                                                                               \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(PushButton2, kit::PushButton)                                                                                    \
    X(StaticText3, kit::Label)                                                                                         \
    X(WGField, kit::TextField)                                                                                         \
    X(UseASIPbox, kit::CheckBox)                                                                                       \
    X(PupilChooseCheckbox, kit::CheckBox)                                                                              \
    X(StaticText1, kit::Label)
    KAV_WINDOW_CONTROLS(KAV_PUPILSETUPWINDOW_CONTROLS)
#undef KAV_PUPILSETUPWINDOW_CONTROLS
    // "Encrypt Password": EncryptCheckbox in TWSetup, EncryptCheckbox1 in LDSetup.
    kit::CheckBox* encryptBox() const;

    // OK: stores the four settings, refreshes the Export tab's buttons, closes.
    void PushButton1_Action();
    // Cancel: closes; nothing is stored.
    void PushButton2_Action();
    void UseASIPbox_Action();

protected:
    explicit PupilSetupWindow(exportpupils::Product product);
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;

private:
    exportpupils::PupilSetupForm form() const;
    void showForm(const exportpupils::PupilSetupForm& form);

    const exportpupils::Product m_product;
    // The "Encrypt Password" box, bound when it is made: its name differs between the two products.
    kit::CheckBox* m_encryptBox = nullptr;
};

// "Tapwright Pupils Setup"; TWSetup::instance() is the open window or a new one.
class TWSetup : public exportpupils::ui::OneInstance<TWSetup, PupilSetupWindow>
{
    Q_OBJECT
public:
    TWSetup();
    kit::CheckBox* EncryptCheckbox() const { return encryptBox(); }
};

// "Lexidrill Pupils Setup"; LDSetup::instance() is the open window or a new one.
class LDSetup : public exportpupils::ui::OneInstance<LDSetup, PupilSetupWindow>
{
    Q_OBJECT
public:
    LDSetup();
    kit::CheckBox* EncryptCheckbox1() const { return encryptBox(); }
};
