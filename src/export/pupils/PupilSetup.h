#pragma once

#include "export/pupils/PupilProduct.h"

#include <QString>

// The rules of the pupil set-up windows ("Tapwright Pupils Setup", "Lexidrill Pupils Setup") without the window:
// what their controls show when they open, what "Use imported Groups" does to the group field, and what OK stores.
// The windows keep nothing of their own; the four settings of the product carry over from one opening to the
// next, for the run of the program.
namespace exportpupils {

// What the window's controls show.
struct PupilSetupForm
{
    QString group;              // WGField
    bool groupEnabled = true;   // WGField enabled
    bool groupSelected = false; // WGField's whole text selected
    bool labelGrey = false;     // the "Group:" label in grey (red, green and blue 128), else black
    bool useASIP = false;       // "Use imported Groups"
    bool pupilChoose = false;   // "Pupil Chooses password"
    bool encrypt = false;       // "Encrypt Password"

    bool operator==(const PupilSetupForm&) const = default;
};

// Event_Open: the form filled from the product's settings; ticking "Use imported Groups" runs its action as a
// click does.
PupilSetupForm openPupilSetup(Product product);

// UseASIPbox_Action, after form.useASIP changed: ticked empties and disables the group field and greys its label;
// unticked enables it again with the product's stored group (not the text typed before) and a black label.
void useASIPChanged(PupilSetupForm& form, Product product);

// OK, before the window refreshes the Export tab's buttons (Module1::ResetCreatePreviewButtons) and closes: with
// "Use imported Groups" ticked the stored group stays as it was, otherwise the field's text is stored as typed.
void storePupilSetup(const PupilSetupForm& form, Product product);

} // namespace exportpupils
