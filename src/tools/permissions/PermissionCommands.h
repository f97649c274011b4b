#pragma once

#include "tools/permissions/PermissionSet.h"

#include <QStringList>

#include <functional>

// The shell commands a permission set becomes: the folder listing that finds the users' folders, one chown and one
// chmod per line (or per user folder for a line whose path holds "<username>"), each anchored in the folder it
// changes so that root never follows a symbolic link a user planted on the way, even one swapped in while the
// step runs, and the words that mark a command's output as a failure.
//
// Every value the program puts into a command as one word (a path, an owner, a group, a listed base) is written as
// a single-quoted shell word; the chown and chmod argument texts are shell text the administrator typed and stand
// as they are. Tools are named by their paths on this system, from the tool-path table.
namespace permissionstool {

// A tool named by its Mac path or bare name ("/usr/sbin/chown", "ls"), as the first word of a command: its path on this
// system from the tool-path table, quoted only where it needs to be.
QString toolWord(const QString& macName);
// chown or chmod argument text as a command takes it: as typed, but with line breaks and TABs turned into blanks,
// so that one command stays one line (a line typed into the multi-line chmod field would otherwise run alone).
QString commandArguments(QString args);

// "sudo " (the tool-path table's sudo and a blank) unless the set runs as root (any letter case), which needs none.
// With a token, sudo is told to ask for its password in this run's own words (sudoPrompt): "sudo -p '...' ".
QString commandPrefix(const QString& setUser, const QString& token = QString());
// The words sudo asks for a password with in a run whose token (letters and digits) is token. The prompt goes on the
// command line split inside the token, so that the echo of the typed line never holds these words.
QString sudoPrompt(const QString& token);
// The last line of the output is sudo's question in those words.
bool asksSudoPassword(const QString& lastLine, const QString& token);

// The part of a path before its first "<username>" (letter case ignored), or the whole path when it has none.
bool hasUserMarker(const QString& path);
QString listingBase(const QString& path);

// ls -1b -- 'base': lists the entries at the level of the users' folders, one a line, every character that is not
// printable escaped, so that no name can split into two lines or join another. With a frame, a line holding only
// the frame text goes before and after the listing.
QString listingCommand(const QString& base, const QString& frame = QString());

// The names a listing gives: each line trimmed, kept when it is a plain folder name (no leading "." or "-", not the
// echoed listing command or a bash prompt, no ":" or blank, only letters, digits, ".", "_" and "-").
bool isFolderName(const QString& line);
// The names that get no commands: "Shared" (any case), names holding "Temporary" (any case), the empty name.
bool skipsFolder(const QString& name);
// The folder names of a listing's output (lines separated by carriage returns), in listing order. With a frame,
// only the lines between the two frame lines count, and those that are no usable name go to skipped.
QStringList folderNames(const QString& listing, const QString& frame = QString(), QStringList* skipped = nullptr);

// What a step does: its command on the folder entered ("."), and, for a path that may end at a file, the command
// on that file's bare name (a shell word) in the folder entered that holds it; shown is the path as the refusal
// names it.
struct StepActions
{
    QString folder;
    std::function<QString(const QString& name, const QString& shown)> file;
};

// A step that root takes on path without ever following a link a user could have put on the way: it finds the
// step's anchor, the deepest folder along root (the folder that holds the users' folders, or for a line without
// "<username>" the folder that holds the path) whose every component is root's and writable by nobody else, then
// enters the rest of the path with cd -P, checks with pwd -P that it reached the path asked for and not a folder a
// link leads to, and only then runs the folder action (a chown or chmod on "."), in a subshell. Where the path ends
// at a regular file instead, it enters and checks the file's folder the same way and runs the file action on its
// bare name. Otherwise it prints a line saying so that reads as a failure ("Operation not permitted"). Through sudo
// (a prefix) the whole step runs as one sh -c.
QString anchored(const StepActions& actions, const QString& path, const QString& root, const QString& prefix);
// The path of a step as shell words, for a saved script whose loop gives the user's folder ("$u"): the path below the
// anchor's root folder (empty when the path cannot be a step's), the whole path as a refusal names it, the folder
// below root that holds the last component (empty when root holds it) and that last component.
struct ScriptStepPath
{
    QString below;
    QString shown;
    QString parent;
    QString name;
};
// A line's owner and mode steps in the anchored shell form (see anchored()), from shell words: the form a saved
// script takes on a server where the helper is not installed. ownerWord and groupWord are chown's owner and group
// as words (either empty where the line has none); each step that refuses or spares an entry fails (status 1), so
// that the script's exit status tells. A recursive change spares what the helper spares (ShellForm.h).
QStringList anchoredScriptSteps(const QString& chownArgs, const QString& ownerWord, const QString& groupWord,
                                const QString& chmodArgs, const QString& root, const ScriptStepPath& path);
// A step through this program's helper, from shell words: it walks rootWord and belowWords (the path below it) by
// descriptors from the root folder, following no link a user could have put there, and carries out the chown or chmod of toolWords itself on the folder reached, or on the file the path
// ends at, through a descriptor (fileAs "name" for chown, "descriptor" for chmod). The exported script gives it
// its loop variables.
QString helperStepCommand(const QString& helperWord, const QString& rootWord, const QString& belowWords,
                          const QString& fileAs, const QString& toolWords);
// The same step as the words a served helper reads on a line of its own: "--root ROOT --path BELOW --file-as
// name|descriptor -- TOOL WORDS".
QString servedStepWords(const QString& rootWord, const QString& belowWords, const QString& fileAs,
                        const QString& toolWords);
// The line that starts one helper for a whole run in the run's shell ("[prefix]helper serve --token TOKEN"), and the
// prompt that helper prints before each step line it reads and after each step's output. The token (letters and
// digits) is the run's own, so that no name in a step's output can end a step early.
QString serveCommand(const QString& helperWord, const QString& prefix, const QString& token);
QString servePrompt(const QString& token);
// Whether a served step goes on a line of its own: it holds a ";", or anything beyond the plain words and quotes the
// helper takes on a line of steps (shell characters of a set's options, a quote left open), for which the helper
// refuses its whole line. Alone, such a step is refused as the one failure it is, and the steps beside it still run.
bool typedAlone(const QString& step);
// The folder a step is anchored in: the base up to its last "/" for a marked line, else the path's parent.
QString anchorRoot(const QString& path, const QString& base);

// One line's anchored owner and mode steps appended to list: once for a line without "<username>", once per
// usable folder name of listing (the output of listingCommand with frame) for a marked one. The listed names
// that get no steps go to skipped. helper is the helper's command word where the steps run on this computer:
// then each step is "[prefix]helper step --root 'root' --path 'path below it' --file-as name|descriptor -- tool
// args owner", which walks by descriptors and carries out the chown or chmod on the folder reached, or on the file
// the path ends at. With served, each step is only the words after "step" (no prefix, no helper word), for the one
// helper that serveCommand started to read. Without a helper (over ssh, where the far computer could not be sent
// one) the steps take the anchored shell form. Each step as the administrator would type it with the system's own
// tool ("chown -R 'jdoe':'staff' '/Users/jdoe'") goes to shown, one for each step appended. With a sign token, a
// recursive step of the shell form says every two seconds while it lasts that it is still working, in the served
// helper's sign line with that token (whileSigning in ShellForm.h).
void appendLineCommands(QStringList& list, const BPermissionLine& line, const QString& prefix, const QString& listing,
                        const QString& frame = QString(), QStringList* skipped = nullptr,
                        const QString& helper = QString(), bool served = false, QStringList* shown = nullptr,
                        const QString& signToken = QString());

// A command's output shows it failed: it holds (letter case ignored) one of the refusals of chown, chmod, ls and
// sudo, in the words they use under LC_ALL=C.
bool isFailure(const QString& output);
const QStringList& failureWords();

// The login as one command: ssh -e none 'user'@'address'; without an escape character, nothing typed into the
// session (a password, a command, a batch of the helper) can act on ssh itself, as "~." would.
QString sshCommand(const QString& user, const QString& address);
// A remote user or address that cannot be used for a login: empty, or beginning with "-" (an ssh option).
bool unusableLoginWord(const QString& word);
// The line that starts the shell the remote commands run in: bash without rc files or line editing, in English.
QString remoteShellCommand();

} // namespace permissionstool
