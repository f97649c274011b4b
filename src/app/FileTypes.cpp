/*
 * Fills the three shared file type records and registers each one with kit; releasing empties the
 * records and calls kit's clear. Until _Initialize has run, the records hold default values.
 */
#include "app/FileTypes.h"

namespace FileTypes {

kit::FileType pText;
kit::FileType pSpecialAny;
kit::FileType pKavrPrefs;

void _Initialize()
{
    pText = {QStringLiteral("text"), QStringLiteral("txt;csv"), QStringLiteral("TEXT"), QStringLiteral("TBB6")};
    kit::registerFileType(pText);
    pSpecialAny = {QStringLiteral("special/any"), QString(), QStringLiteral("????"), QStringLiteral("????")};
    kit::registerFileType(pSpecialAny);
    pKavrPrefs = {QStringLiteral("Kavr/Prefs"), QString(), QStringLiteral("pref"), QStringLiteral("Kvlu")};
    kit::registerFileType(pKavrPrefs);
}

void _Release()
{
    pText = {};
    pSpecialAny = {};
    pKavrPrefs = {};
    kit::clearFileTypes();
}

} // namespace FileTypes
