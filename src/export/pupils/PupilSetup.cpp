/*
 * Moves one product's four settings into a form and back through the pointers in its profile, so
 * that what one OK stores is what the next opening shows.
 */
#include "export/pupils/PupilSetup.h"

namespace exportpupils {

PupilSetupForm openPupilSetup(Product product)
{
    const ProductProfile& p = profile(product);
    PupilSetupForm form;
    if (*p.useASIP) {
        form.useASIP = true;
        // Sets the enabled and grey flags too; without a tick the form's defaults already fit.
        useASIPChanged(form, product);
    } else {
        form.group = *p.group;
        form.groupSelected = true;
    }
    form.pupilChoose = *p.pupilChoose;
    form.encrypt = *p.encrypt;
    return form;
}

void useASIPChanged(PupilSetupForm& form, Product product)
{
    form.groupEnabled = !form.useASIP;
    form.labelGrey = form.useASIP;
    form.group = form.useASIP ? QString() : *profile(product).group;
}

void storePupilSetup(const PupilSetupForm& form, Product product)
{
    const ProductProfile& p = profile(product);
    *p.useASIP = form.useASIP;
    // Ticking has emptied the field, so storing its text would wipe the kept group.
    if (!form.useASIP)
        *p.group = form.group;
    *p.pupilChoose = form.pupilChoose;
    *p.encrypt = form.encrypt;
}

} // namespace exportpupils
