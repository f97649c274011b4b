#pragma once

#include "prefs/PreferencesFile.h"

#include <optional>

// The older, line-based preferences file "Kavrelund Preferences" (no extension), read only when no property list
// exists yet. Its lines have fixed meanings by position up to the update-check line, whose place may vary:
//
//   1      any text, not used
//   2      the password formula, alone or followed by TAB "s" (passwords from short names), TAB "r" (accents off
//          in user names), TAB "r" (accents off in short names)
//   3      the user-name formula
//   4      the case change: "true" means "lowercase", "false" means "none", anything else is taken as it is
//   5-7    "true" turns on: overwrite imported passwords, overwrite imported user names, cut hyphens
//   8      the minimum digits of repeat numbers less one
//   9      the short-name formula
//   10-12  "true" turns on: lower-case short names, overwrite imported short names, cut hyphens in short names
//   then   after any number of lines, the first line that contains "UpdateCheck"; "NoUpdateCheck" turns
//          automatic update checks off, any other such line on
//   next   the password presets, separated by tabs; then two lines not used
//   next   "WindowDimensions=" left "," top "," width "," height
//
// Words are compared without regard to case. A flag line only ever turns its setting on. Lines that the file
// lacks at its end read as empty. The file is UTF-8, or Mac Roman when it holds bytes UTF-8 does not allow.
namespace prefs {

inline constexpr const char* kLegacyPreferencesFileName = "Kavrelund Preferences";

struct LegacyOutcome
{
    bool fileExists = false;
    // The file was read to its end (an unreadable file stops the reading at once).
    bool completed = false;
    // What becomes of the updater's automatic checks, and whether a background check starts now.
    bool automaticChecks = true;
    bool checkNow = true;
    // The bounds of the "WindowDimensions" line as saved; none without that line.
    std::optional<WindowBounds> bounds;
    // The file is a link another account made, which was not read: the words that say so (kit/OwnFile.h).
    QString refusedLink;
};

// Reads the legacy file at path into settings, which hold the values from before the reading; values the file
// does not set stay as they are. Formula defaults are not applied here.
LegacyOutcome readLegacyPreferences(const QString& path, AccountSettings& settings);
// The same for the text of a legacy file that exists and was read.
LegacyOutcome readLegacyText(const QString& text, AccountSettings& settings);

} // namespace prefs
