#pragma once

#include "tools/permissions/PermissionSet.h"

#include <QStringList>

// The shell commands a permission set becomes: the folder listing that finds the users' folders, one chown and one
// chmod per line (or per user folder for a line whose path holds "<username>"), each guarded so that root never
// follows a symbolic link a user planted on the way, and the words that mark a command's output as a failure.
//
// Every value the program puts into a command as one word (a path, an owner, a group, a listed base) is written as
// a single-quoted shell word; the chown and chmod argument texts are shell text the administrator typed and stand
// as they are. Tools are named by their paths on this system, from the tool-path table.
namespace Permissions {

// A tool named by its Mac path or bare name ("/usr/sbin/chown", "ls"), as the first word of a command: its path on this
// system from the tool-path table, quoted only where it needs to be.
QString toolWord(const QString& macName);
// chown or chmod argument text as a command takes it: as typed, but with line breaks and TABs turned into blanks,
// so that one command stays one line (a line typed into the multi-line chmod field would otherwise run alone).
QString commandArguments(QString args);

// "sudo " (the tool-path table's sudo and a blank) unless the set runs as root (any letter case), which needs none.
QString commandPrefix(const QString& setUser);

// The part of a path before its first "<username>" (letter case ignored), or the whole path when it has none.
bool hasUserMarker(const QString& path);
QString listingBase(const QString& path);

// ls -1 'base': lists the entries at the level of the users' folders.
QString listingCommand(const QString& base);

// The names a listing gives: each line trimmed, kept when it is a plain folder name (no leading "." or "-", not the
// echoed listing command or a bash prompt, no ":" or blank, only letters, digits, ".", "_" and "-").
bool isFolderName(const QString& line);
// The names that get no commands: "Shared" (any case), names holding "Temporary" (any case), the empty name.
bool skipsFolder(const QString& name);
// The folder names of a listing's output (lines separated by carriage returns), in listing order.
QStringList folderNames(const QString& listing);

// The two commands of one line, with every "<username>" in its path and arguments already replaced where it had
// one. owner is the line's owner as the command names it.
struct LineCommands
{
    QString owner; // prefix chown args 'owner'[:'group'] 'path'
    QString mode;  // prefix chmod args 'path'
};

// The commands of a line whose path holds no "<username>": owner, arguments and path as written.
LineCommands directCommands(const BPermissionLine& line, const QString& prefix);
// The commands of a marked line for one listed folder name: "<username>" replaced by the name in the path and both
// argument texts; the owner "<username>" becomes the name, "<lcusername>" the name in lower case.
LineCommands folderCommands(const BPermissionLine& line, const QString& name, const QString& prefix);

// The paths a guard checks before root changes path: for a user folder under base, the folder itself and every
// path below it on the way to path; for a line without "<username>" (base empty), path alone.
QStringList guardedPaths(const QString& path, const QString& base, const QString& name);
// command run only when none of paths is a symbolic link, checked with root's rights where the command has them;
// otherwise a line saying so that reads as a failure ("Operation not permitted").
QString guarded(const QString& command, const QStringList& paths, const QString& prefix);

// One line's guarded owner and mode commands appended to list: once for a line without "<username>", once per
// usable folder name of listing (the output of ls -1 on the line's base) for a marked one.
void appendLineCommands(QStringList& list, const BPermissionLine& line, const QString& prefix, const QString& listing);

// A command's output shows it failed: it holds (letter case ignored) one of the refusals of chown, chmod, ls and
// sudo, in the words they use under LC_ALL=C.
bool isFailure(const QString& output);
const QStringList& failureWords();

// The login as one command: ssh 'user'@'address'.
QString sshCommand(const QString& user, const QString& address);
// A remote user or address that cannot be used for a login: empty, or beginning with "-" (an ssh option).
bool unusableLoginWord(const QString& word);
// The line that starts the shell the remote commands run in: bash without rc files or line editing, in English.
QString remoteShellCommand();

} // namespace Permissions
