#pragma once

#include "tools/permissions/PermissionSet.h"

#include <optional>

// The editing of the permission sets and their lines as the Permissions pane performs it. Each operation changes
// the sets the way the pane changes its two lists, so that row i of the set list stays set i and row j of the
// line list stays line j of the selected set; the pane then does the same to its rows and selects the row the
// operation returns. Rows are 0-based and -1 means "no row selected". An operation the pane would not allow
// (on the built-in set, with no set or line selected) changes nothing and returns nothing or false.
namespace permissionstool {

// ---- Sets -------------------------------------------------------------------------------------------------------

// "+" under the set list: appends a copy of the selected set named "Permissions Set " and the new row count,
// with the selected set's user and address (this login and this computer where those are empty), independent
// copies of its lines and an empty log. The built-in set is copied like any other. Returns the new row.
std::optional<int> newSet(SetList& sets, int selectedRow, const QString& whoami, const QString& myIP);

// "-" under the set list: removes the selected set when it is not the built-in one. Returns the row to select,
// the one above.
std::optional<int> removeSet(SetList& sets, int selectedRow);

// The name cell of a row edited in place; the built-in set's name stays. Names need not be unique.
bool renameSet(SetList& sets, int row, const QString& name);

// A set row dragged to newPosition, the index it has after the move. Refused (false, nothing moves) for the
// built-in set and for any position at or before it, so the built-in set stays first.
bool moveSet(SetList& sets, int draggedRow, int newPosition);

// The "As User:" and "on computer at IP:" fields and the Details text, stored into the selected set (the built-in
// set included: it may run as another user or on another computer until the program quits).
bool storeUser(SetList& sets, int selectedRow, const QString& user);
bool storeIp(SetList& sets, int selectedRow, const QString& ip);
bool storeLog(SetList& sets, int selectedRow, const QString& log);

// ---- Lines of the selected set ----------------------------------------------------------------------------------

// True when the lines of the set at setRow may be changed: a set is selected and it is not the built-in one.
bool linesEditable(const SetList& sets, int setRow);

// "+" under the line list: appends a new line (owner empty, group "staff", path "/"). Returns its row.
std::optional<int> newLine(SetList& sets, int setRow);

// "-" under the line list: removes the selected line of a set that has two lines or more. Returns the row to
// select: the one that moved up into its place, or the new last row.
std::optional<int> deleteLine(SetList& sets, int setRow, int lineRow);

// A line row dragged to newPosition, the index it has after the move.
bool moveLine(SetList& sets, int setRow, int draggedRow, int newPosition);

// Window1.bpLineInterfaceChange: the path cell and the four fields of the selected line, all five stored at once
// whichever changed, so that the line holds exactly what the controls show.
bool storeLine(SetList& sets, int setRow, int lineRow, const BPermissionLine& shown);

// "Choose Base Path…" with the chosen folder's POSIX path: a path holding "<username>" becomes the folder,
// "/<username>" and the text between its first "<username>" and the next one (or the end); others stay.
QString rebasedPath(const QString& path, const QString& base);
// Applies rebasedPath to every line of the set. True when the set's lines may be changed.
bool rebaseLines(SetList& sets, int setRow, const QString& base);

} // namespace permissionstool
