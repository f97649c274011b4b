#pragma once

#include "duplicates/DuplicateState.h"

// Plain step-by-step forms of the internal checks, written for comparison: the table's arrays are sorted in
// place with a row-index array carried along and sorted back at the end, and the pairwise method compares every
// pair of rows. They carry the same mends as the program (an empty table ends clean, a short name equal to another
// row's user name is found whatever the order of the rows and reported in numbering mode by the sorted method,
// numbered by the pairwise one, the pairwise comparison runs again while it numbers, passes are capped by the same
// bound, and while a repeat tag is in force every repeat is an account compared with every other as it is
// written), so that the program's faster forms can be compared with them on random tables.
namespace literal {

bool DupCheck(const dupcheck::Options& options);
bool DupCheckShort(const dupcheck::Options& options);
void DupResolve(bool enable, int i, int j, int l);

} // namespace literal
