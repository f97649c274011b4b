#pragma once

#include <QString>

// Names taken from the user table (groups, user names, short names, class names) and from the set-up windows
// become file and folder names inside the folder the administrator chose. Each must stay exactly one entry
// directly inside its folder, so that no name can reach a path outside the chosen folder or hide itself there.
namespace exportpupils {

// Why a name cannot be one entry of a folder, as a clause for a report ("it holds a \"/\""); empty when it can.
// Refused: the empty name, a "/", a control character (U+0000 to U+001F, U+007F to U+009F), and a leading "." (so
// "." and ".." too). Every entry is made through the file system alone, in a folder held open, so a leading "-" is
// an ordinary name like any other.
QString nameProblem(const QString& name);

} // namespace exportpupils
