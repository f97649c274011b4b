#pragma once

#include <string>

// The served line protocol: one helper serves a whole Permissions run, reading one or more steps a line after its
// prompt and answering as the per-call form answers. It never runs a shell: a line is split into words as a POSIX shell
// would split it only where it holds plain quoted words, and anything a shell would expand or treat as more than words
// makes it no step, one line that reads as a failure.
namespace safeop {

// Serves a whole Permissions run in one process: after the prompt "kav-safeop TOKEN# " it reads one step a line, the
// words of the per-call step form ("--root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...") as
// shell-quoted words, carries it out as that form does and prints what that form prints, then the prompt again. "exit"
// or the end of the input ends it. A line may hold several steps separated by ";", each after the first beginning with
// "--token TOKEN" (else the line is no step), carried out in turn, each but the last ended by "kav-safeop TOKEN end of
// step" on a line of its own, so that a run types a batch of steps in one round trip and still reads each one's output.
// A line that is no step gets one line that reads as a failure. On a terminal the lines typed are not echoed; a line
// ending with a backslash outside quotes goes on in the next, as a shell reads it, so that a line of steps may be
// longer than the 4,095 characters a terminal gathers: the helper says "kav-safeop TOKEN reads long lines" before its
// first prompt. No shell is ever run. A step that lasts says "kav-safeop TOKEN working: N entries" now and then (see
// signWorkWith), and one whose status is not 0 ends with "kav-safeop TOKEN status S: N entries left as they were"
// before the prompt.
int serveSteps(const std::string& token);

} // namespace safeop
