// Fuzz target: the reader of the legacy line-based preferences file.
#include "prefs/LegacyPreferences.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prefs::AccountSettings settings;
    prefs::readLegacyText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)), settings);
    return 0;
}
