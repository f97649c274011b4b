#pragma once

#include "kit/FileType.h"

// The three file types the program registers before the application object
// exists; dialogs and drop targets name them by their name alone.
namespace FileTypes {

extern kit::FileType pText;
extern kit::FileType pSpecialAny;
extern kit::FileType pKavrPrefs;

void _Initialize();
void _Release();

} // namespace FileTypes
