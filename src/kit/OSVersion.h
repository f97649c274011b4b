#pragma once

#include <QString>

// The operating-system release that decides which of the system's paths the program takes, as the system's
// version string that the release tests read with parseVersionString(). There is no Mac release to read on this
// system, so the program answers from a configured one: 10.10.5 unless setEmulatedVersion() chose another.
namespace kit {

// Accepts "10.x.y", "10.x" or the full "Version 10.x.y (Build …)" form (whose build text is kept); an empty text
// goes back to 10.10.5. False, with the version left as it was, for any other text.
bool setEmulatedVersion(const QString& version);

// "Version 10.10.5 (Build 14F27)" for the default release.
QString operatingSystemVersionString();

// Reads "Version 10.6.8 (Build 10K549)", "Version 10.10 (Build 14A389)" and the plain "10.9.5" (letter case and
// blanks around the text do not matter; a missing bug-fix number reads as 0). Only 10.x releases are read: every
// release test asks for the minor number, which a later major (or a Linux release fed in by mistake) would turn
// into nonsense. False, with all three numbers 0, for any other text. Any of the pointers may be null.
bool parseVersionString(const QString& text, int* major, int* minor, int* bug);

} // namespace kit
