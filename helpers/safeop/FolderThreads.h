#pragma once

#include <cstddef>
#include <functional>

// The folders of a distribution served side by side on several threads, each pupil's folder by one thread alone, and
// what each folder says still printed in the folders' order, each followed by its progress line, by the thread that
// called: the output reads as that of one folder after another. A thread serving beside others makes no staging
// folder (see stageNothingOnThisThread()): a folder that needs one, or that is served again further down the list,
// is served in its turn by the calling thread, once every folder before it is done.
namespace safeop {

// How one folder fared on a thread serving beside others.
enum class Served {
    Whole,  // every step succeeded
    Failed, // a step failed (said)
    Later,  // the folder needs the calling thread: nothing of it was said, and it is served there in its turn
};

struct FolderServing
{
    // Serves folder i on a thread serving beside others; what it says is kept for the calling thread to print.
    std::function<Served(std::size_t)> beside;
    // Serves folder i on the calling thread; true when every step succeeded.
    std::function<bool(std::size_t)> here;
    // Whether folder i must be served by the calling thread from the start.
    std::function<bool(std::size_t)> hereOnly;
    // Runs on the calling thread after folder i's lines: its progress line.
    std::function<void(std::size_t)> after;
};

// The threads a distribution's folders are served on: one for each core the helper may run on, at most eight.
int servingThreads();

// Serves count folders on threads threads beside the calling one (which prints), in order as far as the output
// goes. Stopped (stopping()), it lets the folders under way end, prints what they said and the progress line of each
// that ended before the stop, and leaves the rest unserved. Returns how many folders failed.
std::size_t serveSideBySide(std::size_t count, int threads, const FolderServing& serving);

} // namespace safeop
