#pragma once

#include <QString>

#include <array>

// The password presets of the "Passwords" tab: eight built-in formulas and the presets the administrator saves.
// The menu lists the built-in entries at 0 to 7, a separator at 8 while saved presets exist, and saved preset k
// (element k of Module1::passwordpresets) at 9 + k.
namespace accountsrules {

inline constexpr int BuiltinPresetCount = 8;
inline constexpr int PresetSeparatorIndex = 8;
inline constexpr int FirstSavedPresetIndex = 9;

struct BuiltinPreset
{
    const char* label;
    const char* formula;
};
const std::array<BuiltinPreset, BuiltinPresetCount>& builtinPresets();

// One saved preset. Stored as five fields joined by ":": formula, "Username" or "Short name", "YesOverwrite" or
// "NoOverwrite", "YesLowercase" or "NoLowercase", and the name (which may be empty).
struct PasswordPreset
{
    QString formula;
    bool basedOnShortName = false;
    bool overwriteImported = false;
    bool lowercase = false;
    QString name;

    bool operator==(const PasswordPreset&) const = default;
};

// Reads a stored preset: fields split at every ":", a missing field reads as empty. Field 2 means "Username" only
// when it says so in any letter case, and any other text means "Short name"; the two boxes are ticked only by
// "YesOverwrite" and "YesLowercase" in any letter case.
PasswordPreset readPreset(const QString& stored);
QString writePreset(const PasswordPreset& preset);
// The menu label of a stored preset: its name, or its formula when the name is empty.
QString presetLabel(const QString& stored);

// Text typed or pasted into the preset name or the password formula, with the field separator ":" taken out, so
// that a saved preset always reads back as it was saved.
QString withoutFieldSeparator(const QString& text);

} // namespace accountsrules
