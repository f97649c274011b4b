/*
 * Converts password presets between their stored text and PasswordPreset, and supplies the
 * built-in formulas. Reading and writing share one separator and one field order with no escaping,
 * so a formula or name must pass through withoutFieldSeparator before it is put in a preset.
 */
#include "accounts/PasswordPresets.h"

#include "kit/KitString.h"

#include <QStringList>

namespace accountsrules {

namespace {

const QString kSeparator = QStringLiteral(":");

QString field(const QStringList& fields, int n)
{
    return n < fields.size() ? fields[n] : QString();
}

} // namespace

const std::array<BuiltinPreset, BuiltinPresetCount>& builtinPresets()
{
    static const std::array<BuiltinPreset, BuiltinPresetCount> presets = {{
        {"word# ASIP 1", "<aw0><n2>"},
        {"word# ASIP 2", "<fw3><n2><sw3>"},
        {"word#", "<fw0><n4>"},
        {"word-word", "<fw0>-<sw0>"},
        {"username", "<u0>"},
        {"username 3 character", "<u3>"},
        {"username 4 character", "<u4>"},
        {"word# Rostaline (7)", "<aw0><n1>"},
    }};
    return presets;
}

PasswordPreset readPreset(const QString& stored)
{
    // A colon inside the formula shifts the later fields: "a:b:Username" reads as formula "a", and
    // "b" lands where "Username" is looked for, so the preset counts as short name.
    const QStringList fields = stored.split(kSeparator);
    PasswordPreset p;
    p.formula = field(fields, 0);
    // An absent field counts as short name too: a stored "<fw0><n4>" alone gives true here,
    // although a default PasswordPreset holds false.
    p.basedOnShortName = !kit::Same(field(fields, 1), QStringLiteral("Username"));
    p.overwriteImported = kit::Same(field(fields, 2), QStringLiteral("YesOverwrite"));
    p.lowercase = kit::Same(field(fields, 3), QStringLiteral("YesLowercase"));
    p.name = field(fields, 4);
    return p;
}

QString writePreset(const PasswordPreset& p)
{
    return QStringList{p.formula, p.basedOnShortName ? QStringLiteral("Short name") : QStringLiteral("Username"),
                       p.overwriteImported ? QStringLiteral("YesOverwrite") : QStringLiteral("NoOverwrite"),
                       p.lowercase ? QStringLiteral("YesLowercase") : QStringLiteral("NoLowercase"), p.name}
        .join(kSeparator);
}

QString presetLabel(const QString& stored)
{
    const PasswordPreset p = readPreset(stored);
    return p.name.isEmpty() ? p.formula : p.name;
}

QString withoutFieldSeparator(const QString& text)
{
    QString out = text;
    out.remove(kSeparator);
    return out;
}

} // namespace accountsrules
