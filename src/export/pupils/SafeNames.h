#pragma once

#include "kit/FolderItem.h"

#include <QString>

// Names taken from the user table (groups, user names, short names, class names) and from the set-up windows
// become file and folder names inside the folder the administrator chose. Each must stay exactly one entry
// directly inside its folder, so that no name can reach a path outside the chosen folder or hide itself there.
namespace exportpupils {

// Whether a leading "-" is refused. The pupil files are made through the file system alone, where such a name is
// an ordinary file name; the folder tree export keeps refusing it.
enum class LeadingDash { Refused, Allowed };

// Why a name cannot be one entry of a folder, as a clause for a report ("it holds a \"/\""); empty when it can.
// Refused: the empty name, a "/", a control character (U+0000 to U+001F, U+007F to U+009F), and a leading "." (so
// "." and ".." too) or, unless allowed, "-".
QString nameProblem(const QString& name, LeadingDash dash = LeadingDash::Refused);

// A folder inside the chosen folder that an export puts entries into: made when it is missing, and refused when
// an entry of that name exists that is not a folder of its own (a file, or a link that could lead out of the
// chosen folder).
struct InnerFolder
{
    kit::FolderItem item;
    QString problem;      // why the folder cannot be used; empty when it can
    bool created = false; // this call made it
    bool failed = false;  // it could not be made (item.lastErrorMessage() says why)
};
InnerFolder makeInnerFolder(const kit::FolderItem& parent, const QString& name, LeadingDash dash = LeadingDash::Refused);

} // namespace exportpupils
