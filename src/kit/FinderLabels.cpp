/*
 * Looks up a label's name and colour by using its number as the index into one fixed table, so the
 * order of the rows is part of the meaning.
 */
#include "kit/FinderLabels.h"

namespace kit {

namespace {

struct Label
{
    const char* name;
    quint32 colour;
};

constexpr Label kTable[8] = {{"None", 0xFFFFFF}, {"Gray", 0xBDBDBD},   {"Green", 0xCAE481}, {"Purple", 0xCDA0DE},
                             {"Blue", 0x94C7FE}, {"Yellow", 0xF6ED87}, {"Red", 0xFF8E85},   {"Orange", 0xFAC370}};

// Guards both lookups against reading outside kTable; the 8 must match its size.
bool known(int label)
{
    return label >= 0 && label < 8;
}

} // namespace

QString finderLabelName(int label)
{
    return known(label) ? QString::fromLatin1(kTable[label].name) : QString();
}

quint32 finderLabelColour(int label)
{
    return known(label) ? kTable[label].colour : 0;
}

} // namespace kit
