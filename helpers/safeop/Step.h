#pragma once

#include <string>
#include <vector>

// A Permissions step: the chown or chmod of a line carried out on the folder or regular file its path names, reached
// by the walk from the root folder that follows no link a user could have put on the way (see Walk.h). A path that
// cannot be reached so, another tool, or an option not carried out here gets one line that reads as a failure (words
// the tool itself would refuse get its own lines) and exit status 1.
namespace safeop {

// Carries out a permission step's chown or chmod on root/path without following a link below root: the folders
// on the way are walked by descriptor; the folder at the end is changed through its descriptor, and a regular
// file at the end through a descriptor that names it and never a link put in its place (fileAs "name" or
// "descriptor", both taken). Anything else, another tool among them, is refused with a line that reads as a
// failure. Both tools are carried out here, never run: chmod -R and chown -R look each entry up again by name.
int step(const std::string& root, const std::string& path, const std::string& fileAs,
         const std::vector<std::string>& words);

// A step's words after "step": --root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...; false when they
// are not that.
bool stepWords(const std::vector<std::string>& args, std::string* root, std::string* path, std::string* fileAs,
               std::vector<std::string>* words);

} // namespace safeop
