#pragma once

#include "duplicates/DuplicateState.h"

// The duplicate checks within the user table: user names among themselves, and short names among themselves and
// against the user names of other rows. Each check either makes the names unique by appending numbers (numbering
// mode, see Options::numbering) and logs every change in Module1::appendreport, or lists the conflicts in
// Module1::dupinfo and tells its caller to stop. They cover rows 1 to Module1::numofusers of UsersModule::username,
// ASIPShort, fullname, anrn and ansn; the table is never reordered, not even for a moment.
//
// Results: true means that the export, preview or migration which called the check must stop now (a reported
// conflict, a blank name, the user's Stop, or a table that would not settle); the check has then asked the
// progress sheet to close and, except after a Stop, shown the conflict report on the "Duplicates" tab. False means
// go on. Callers reset UsersModule::anrn (before the user-name check) or UsersModule::ansn (before the short-name
// check) to 0 for rows 1 to Module1::numofusers, as the export sequence does.
namespace dupcheck {

// The user-name check over the given options. While the user-name template repeats every person it compares the
// accounts of every repeat, each named as the export writes it (RepeatAccounts.h).
bool checkUserNames(const Options& options);

// The short-name check: the sorted method when no short name holds "," and "More orderly (but slower) short
// names" is unticked, otherwise the pairwise method (which re-formulates the short name that takes a number
// through Module1::DupResolve when numbering). Both find every short name equal to another short name or to
// another row's user name, whatever the order of the rows. While the user-name template repeats every person, the
// accounts of every repeat are compared instead (RepeatAccounts.h).
bool checkShortNames(const Options& options);

// The two methods of the short-name check on their own, after the check's gate and heading; they end with the
// check's ending (or the cancel). For tests and benchmarks that choose the method themselves.
bool sortedShortNameMethod(const Options& options);
bool pairwiseShortNameMethod(const Options& options);

} // namespace dupcheck

namespace Module1 {

// The checks as the exports, previews and the Mover call them, over the main window's "Duplicates" tab
// (dupcheck::windowOptions). The argument of DupCheck has no effect.
bool DupCheck(bool unused = false);
bool DupCheckShort();

// Settles one short-name conflict of the pairwise method: numbers part l (from 1) of row j's short name, or the
// whole short name when it has no "," or that part is empty, against the earlier row i; re-formulates a formulated
// short name with the number, and logs the change in Module1::appendreport. enable false does nothing.
void DupResolve(bool enable, int i, int j, int l);

// Shows Module1::appendreport in the "Duplicates" tab's text area, without selecting the tab (window side).
void DoAppendReport();

} // namespace Module1
