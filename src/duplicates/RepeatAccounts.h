#pragma once

// The internal checks while the user-name template repeats every person (Module1::urpt above 0). The export then
// writes Module1::urpt accounts for each row, repeat k named by Module1::DisplayRepeat of the row's names with k, so
// the checks compare those accounts, each named as it will be written, with the repeat number in place: "x<r>1" of
// one row and "x1<r>" of another are both "x11" in repeat 1. A name that holds no repeat number is the same in every
// repeat of its row, and so the name of all of them: with two repeats or more that alone is a conflict. Nothing is
// numbered in repeat mode; every conflict goes into the conflict report with the rows and repeats it concerns.
namespace dupcheck::repeats {

// The user names of every account of rows 1 to rows against one another: the entries go to Module1::dupinfo in
// the order of the names; true when there was at least one.
bool reportUserNames(int rows);

// The short names of every account (each part of a list on its own) against one another and against the user
// names of the other accounts, the user name of the same account excepted; entries as above.
bool reportShortNames(int rows);

// Where a row's short name comes from: the short-name formula, or the imported short name the row keeps.
enum class ShortNameSource { Formulated, KeptImported };

// Whether the short name of some row of 1 to rows (or one part of its list) from the given source holds no repeat
// number, so that it would be the short name of every repeat of its row.
bool someShortNameHoldsNoRepeatNumber(int rows, ShortNameSource source);

} // namespace dupcheck::repeats
