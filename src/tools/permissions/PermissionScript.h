#pragma once

#include "tools/permissions/PermissionSet.h"

// "Save as Shell Script…": a permission set as a stand-alone sh script that root runs on the server to apply the set's
// owners and modes without the pane. Each line becomes one chown and one chmod; a line whose path holds "<username>"
// becomes a loop over the entries at that level, skipping "Shared", "Temporary" and any name that is not a plain folder
// name; there the owner and a "<username>" in the arguments become the entry's name, as the run makes them. Every
// command goes through the program's helper and is skipped where a symbolic link a user could have put stands on its
// way. Where the helper is not installed (the script taken to another server), the script says so in one line, in words
// that tell what that form keeps and what it does not, and takes each step in the shell form a run over ssh takes
// without the helper: anchored where no user can change anything (found with ls -ldn), the rest entered with cd -P and
// checked, a recursive change sparing the files of several names the helper spares (ShellForm.h). A step that fails, is
// refused or spares an entry makes its exit status 1. Values are written as single-quoted shell words; the chown and
// chmod argument texts as they stand. Lines end in LF, the last included.
namespace permissionstool {

QString permissionScript(const BPermissionSet& set);

// The name the save dialog suggests: the set's name without blanks, then ".sh".
QString scriptFileName(const QString& setName);

// Writes the script to path, aside and then in place; false with the reason in error when it cannot be written.
bool saveScript(const QString& path, const QString& script, QString* error);

} // namespace permissionstool
