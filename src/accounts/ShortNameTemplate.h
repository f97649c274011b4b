#pragma once

#include "accounts/TagGuard.h"

#include <QString>

// The short-name template language (Module1::ConcFormatS). It shares most tags with the user-name language and
// adds the formulated user name, the imported short name and a lengthening first-name part. Tags are found
// without regard to case.
//
//   <l0> <l1>..<l9>  last name (*), whole / first N      <u0> <u1>..<u9>  formulated user name
//   <m0> <m1>..<m9>  middle name                         <s0> <s1>..<s9>  imported short name
//   <f0> <f1>..<f9>  first name                          <i0> <i1>..<i9>  user ID (as in user names)
//   <f#>             first extra + 1 characters          <d0> <d1>..<d9>  student ID, whole / last N
//   <f1#>..<f9#>     first N + extra characters, or the  <g0> <g1>..<g9>  group
//                    whole name and the shortfall
//   (*) up to its first "-" while Module1::xrh is set
// A short-name field may hold several short names separated by ","; only the first is filtered. Only the template's
// own commas separate formulated short names: a comma inside a value is dropped like any illegal character.
namespace Module1 {

// Formulates one short name; extra (the duplicate number, 0 at first) lengthens the "#" first-name tags and is
// appended when it is above 0. Pass ValueTags::Guarded when the result goes through Module1::preplace next. Commas
// of the values come out as ValueCommaMark, which Module1::filterSname drops: run the result through it.
QString ConcShort(const QString& last, const QString& middle, const QString& first, const QString& username,
                  const QString& importedShort, int uid, const QString& group, const QString& studentID, int extra,
                  ValueTags out = ValueTags::Released);

// Reduces the part of a short name before its first "," to the characters of Module1::legalsnchars, folding
// accents first; the rest from the "," on follows unchanged (folded too while Module1::removeAccentsShort is set).
// The repeat placeholder "<r>" survives; the ValueCommaMark of a formulated name's values is dropped everywhere.
// A first short name that comes out as "." or ".." is emptied, like one that loses all its characters: in the paths
// made from it, it would name the folder itself or its parent.
QString filterSname(const QString& shortName);

// Fills UsersModule::ASIPShort for rows 1 to Module1::numofusers: an imported short name (filtered) unless
// Module1::xoiu is set, else the formulated one with the per-row tags filled in, filtered and, while Module1::xlc
// is set, in lower case. Polls the progress sheet's Stop; false when cancelled (later rows keep their old names).
// Also false, after every row is formulated, when the filter emptied the short name of a row because it came out as
// "." or "..": an alert names those rows and the progress sheet is asked to close, so the caller stops.
bool ConcatenationShort();

} // namespace Module1
