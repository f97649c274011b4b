/*
 * Holds the export switches, false from the start, and sets them back to false together with the
 * default cipher key, dropping whatever a set-up window had stored.
 */
#include "export/pupils/PupilSettings.h"

#include "accounts/Module1.h"

namespace Module1 {

bool TWUseASIP = false;
bool TWPupilChoose = false;
bool TWEncrypt = false;
bool LDUseASIP = false;
bool LDPupilChoose = false;
bool LDEncrypt = false;
bool CFUseShortName = false;
bool egf = false;

void initPupilSettings()
{
    TWUseASIP = false;
    TWPupilChoose = false;
    TWEncrypt = false;
    LDUseASIP = false;
    LDPupilChoose = false;
    LDEncrypt = false;
    CFUseShortName = false;
    egf = false;
    PupilCipherKey = defaultPupilCipherKey();
}

} // namespace Module1
