#pragma once

#include <QString>
#include <QtGlobal>

// The Finder label table: the numbers 0 (none) to 7 that FolderItem::finderLabel keeps on an item, with the name
// and the colour under which lists show them.
namespace kit {

// "None", "Gray", "Green", "Purple", "Blue", "Yellow", "Red" and "Orange" for 0 to 7; empty for any other number.
QString finderLabelName(int label);

// The label's colour as 0xRRGGBB (#FFFFFF for "None"); 0, black, for any other number.
quint32 finderLabelColour(int label);

} // namespace kit
