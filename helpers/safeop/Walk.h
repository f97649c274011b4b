#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The walk by descriptors: every folder below an anchor is entered with openat(O_NOFOLLOW | O_DIRECTORY) from the
// descriptor of the one before and checked to be the folder looked at, so that a link a user plants, or swaps in
// while the helper works, is never followed; removing and listing go through those descriptors too. A step's anchor
// is the deepest folder along its path that no ordinary user can change.
namespace safeop {

// The folder name in at, never through a link; -1 otherwise.
int openFolder(int at, const char* name);
bool sameFile(const struct stat& a, const struct stat& b);
// Opens the folder name in at when it is a real folder and still the one st describes.
int openChecked(int at, const char* name, const struct stat& st);
// The names in the folder fd, without "." and "..".
std::vector<std::string> entries(int fd);
// Removes name in the folder dir and, when it is a folder, everything in it, never leaving the tree it started in.
bool removeTree(int dir, const std::string& name, const std::string& shown);

// Opens what a step acts on, root/parts: the folder the path ends at, or else the regular file (by an O_PATH
// descriptor), with folder saying which; -1 when the path cannot be reached without following a link a user could
// have put there. The walk starts at the root folder ("/") and goes one component at a time: while every folder so
// far is unchangeable (root's, writable by no group and nobody else), a link in it is root's own and is followed
// (40 at most, as the system does); from the first folder a user could change, every component is opened with
// O_NOFOLLOW and a link ends the walk.
int openStepTarget(const std::string& root, const std::vector<std::string>& parts, bool* folder);

// Closes a descriptor when a step ends, however it ends.
struct Closing
{
    int fd = -1;
    ~Closing()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace safeop
