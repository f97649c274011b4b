#pragma once

#include <QString>

// The shell form's owner and mode changes on the folder a step entered ("."), where no helper takes the step (a saved
// script on a server without it, a run over ssh where it could not be sent): a change that is not recursive is the
// system's chown or chmod on "."; a recursive one gives the same result the helper gives. The folder itself is
// changed first (so that words chown or chmod refuse are said in their words and change nothing more), then find -P
// walks below it without following a link and, in front of each entry, puts the helper's own rule for files of
// several names (rootwalk::sparedFindTests): such a file that is root's, or another account's than the one the
// change is for, is left as it is and named in the helper's words, and the step's status is 1. Every other entry is
// changed by the system's tool from inside its own folder (find -execdir), chown with -h (a link itself), chmod
// passing links over, as chown -R and chmod -R treat them.
namespace permissionstool {

// The argument text of a chown or chmod asks for recursion (-R among its short options, or --recursive, before a
// "--"); rest is the text without it, each other word as it stands.
bool asksRecursion(const QString& args, QString* rest);

// chown's owner[:group] from the shell words of each (either may be empty; both empty: the empty owner, which
// changes nothing).
QString chownTarget(const QString& ownerWord, const QString& groupWord);

// The owner step on ".": ownerWord and groupWord are shell words (groupWord empty for no group, ownerWord empty for
// a change of group only); shownWord is the folder's path as shell words, which a spared entry's line begins with.
QString folderOwnerAction(const QString& chownArgs, const QString& ownerWord, const QString& groupWord,
                          const QString& shownWord);
// The mode step on "."; the account it is made for is the owner of ".".
QString folderModeAction(const QString& chmodArgs, const QString& shownWord);

// The owner step on the file nameWord (a shell word) in the folder entered, where the step's path ends at a file:
// chown -h on it; a recursive one takes the file as the whole tree and spares it by the same rule (as root's, or
// another account's than the one the change is for).
QString fileOwnerAction(const QString& chownArgs, const QString& ownerWord, const QString& groupWord,
                        const QString& nameWord, const QString& shownWord);
// The mode step on that file with chmodWords (a chmod that leaves a link alone, and its option that says so); a
// recursive one spares the file by the same rule, for the owner of the folder entered.
QString fileModeChange(const QString& chmodWords, const QString& chmodArgs, const QString& nameWord,
                       const QString& shownWord);

// action (shell text) with, beside it, a loop that says every two seconds that the step is still working, in the
// served helper's sign line ("kav-safeop TOKEN working: 0 entries", as no count of entries is known here), so that
// a recursive change that lasts minutes is not taken for a silent far side. The loop ends with the action, before
// the step's prompt, and says nothing else (no job notices, in an interactive shell too); the action's status is
// kept. The typed text never holds the sign line itself, so the line's echo is never taken for a sign.
QString whileSigning(const QString& action, const QString& token);

} // namespace permissionstool
