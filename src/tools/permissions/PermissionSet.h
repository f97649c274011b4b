#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// One line of a permission set: for one path, the owner and group it gets (with the arguments given to chown)
// and the mode or access-control entry it gets (with the arguments given to chmod). In a line whose path holds
// "<username>" the run puts each user folder's name in its place; here the placeholders are plain text.
class BPermissionLine
{
public:
    QString owner;
    QString group = QStringLiteral("staff");
    QString chmodArgs;
    QString path = QStringLiteral("/");
    QString chownArgs;

    bool operator==(const BPermissionLine& other) const = default;
};

// A named, ordered list of permission lines with the login target (user and computer address) it runs on.
// log is the set's Details text while the program runs; neither it nor logScrollPos is ever saved.
class BPermissionSet
{
public:
    QList<BPermissionLine> bpLine;
    QString name;
    QString user;
    QString ip;
    QString log;
    int logScrollPos = 0;
    // The name of the file the set was read from or last saved to, "" for a set not saved yet.
    QString savedFile;
    // When that file held this set alone: the set's file text as it was read, and the file's bytes. A set whose text
    // is still the same is saved as it stands: its file is left alone, or its bytes go under its new number, so a
    // value that is no UTF-8 is never rewritten and a link the administrator made there stays.
    QString savedText;
    QByteArray savedBytes;
};

namespace permissionstool {

// The main window's BPSet: element i is row i of the set list; element 0 is the built-in set.
using SetList = QList<std::shared_ptr<BPermissionSet>>;

inline const QString BuiltInSetName = QStringLiteral("User folder defaults");

// The built-in set "User folder defaults" for this login name and this computer's address: its five lines own
// each user's folder to the user and close it to others, open the folder itself and its Public folder to
// reading, give the shared folder to everyone and make the Drop Box writable but not readable.
std::shared_ptr<BPermissionSet> userFolderDefaults(const QString& whoami, const QString& myIP);

// Window1.bpBuildPermissionSets: puts the built-in set first in sets. Called once, on the still empty list when
// the main window opens, before the saved sets are read; a list that already holds sets gets it in front.
void bpBuildPermissionSets(SetList& sets, const QString& whoami, const QString& myIP);

// Set 0, the built-in set, cannot be renamed, removed, moved or have its lines edited.
inline bool isBuiltIn(int setRow)
{
    return setRow == 0;
}

// The set at row, or null when row is not a row of sets (-1 for "no set selected").
BPermissionSet* setAt(const SetList& sets, int row);

} // namespace permissionstool
