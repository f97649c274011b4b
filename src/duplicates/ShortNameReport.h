#pragma once

#include "duplicates/DuplicateState.h"

#include <QString>

// What both methods of the short-name check share of its frame.
namespace dupcheck {

// The check's ending: the stop outcome when a conflict was reported (true), otherwise the clean outcome (false).
bool finishShortNameCheck(const Options& options, bool conflict);

// The short-name check while the user-name template repeats every person: the accounts of every repeat against
// one another (RepeatAccounts.h), after the check's gate and heading; blankHalts where the sorted method would run.
bool repeatShortNameMethod(const Options& options, bool blankHalts);

} // namespace dupcheck
