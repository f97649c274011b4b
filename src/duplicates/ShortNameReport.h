#pragma once

#include "duplicates/DuplicateState.h"

#include <QString>

// What both methods of the short-name check share of its frame.
namespace dupcheck {

// The check's ending: the stop outcome when a conflict was reported (true), otherwise the clean outcome (false).
bool finishShortNameCheck(const Options& options, bool conflict);

} // namespace dupcheck
