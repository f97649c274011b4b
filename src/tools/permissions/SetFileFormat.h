#pragma once

#include "tools/permissions/PermissionSet.h"

class QIODevice;

// The administrator's permission sets kept between runs: one small text file per set in the folder "Permissions"
// inside "Preferences", read when the main window opens and written when it closes. A file is named by the set's
// position and name ("001-Lab rooms") and holds
//
//   name=<name>
//   user=<user>
//   ip=<ip>
//   bpline=<path>TAB<owner>TAB<group>TAB<chownArgs>TAB<chmodArgs>      one per line of the set, in order
//
// in UTF-8, each line ended by a line feed. The key is the text before the first "=" (letter case ignored), the
// value everything after it. The built-in set is never written.
namespace permissionstool {

// The file name of the set at position (1 for the first saved set): the position in at least three digits, "-"
// and the name as the file holds it. A "/" in the name is written "%2F" (and a NUL "%00"), so that the name stays
// one file name in the folder whatever it holds.
QString setFileName(int position, const QString& name);

// The whole content of a set's file. The format has no room for a line break in a value, nor for a TAB inside a
// field of a "bpline=" line: those are written as blanks, so that a file always reads back as the set it holds.
QString setFileText(const BPermissionSet& set);

// The bytes of that content as the file holds them: UTF-8, and a byte that a file which is no UTF-8 gave a name or a
// path (a Latin-1 "é", read as kit/FileName.h decodes it) as that very byte again.
QByteArray setFileBytes(const BPermissionSet& set);

// The sets one file holds, appended to sets. A file that is no UTF-8 (one written in Latin-1) is read with each of
// its bytes that is not part of valid UTF-8 kept as kit::decodeFileName keeps it, so that a set edited and saved
// gives those bytes back. Each "name=" line starts a set; "user=", "ip=" and "bpline=" lines
// belong to the set started last in the same file (lines before a file's first "name=" are ignored, so no file
// can change the built-in set or another file's set); any other line is ignored. Lines may end in LF, CR LF or
// CR. Returns the number of sets appended.
int readSetFile(QIODevice* device, SetList& sets);

} // namespace permissionstool
