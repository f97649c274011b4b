#pragma once

#include <QString>

// Small rules of the Accounts pane that its handlers apply to what the controls show: the master password cue,
// the single password's result text, the grid's and preview list's sorting and painting, the "Remove Row" caption
// and the rule for "Append number for duplicates". No widgets.
namespace accountsrules {

// ---- Master password --------------------------------------------------------------------------------------------

// The text colour of both master password fields: green while the two texts are equal byte for byte (both empty
// counts as equal), red while they differ.
inline constexpr unsigned MasterMatchRgb = 0x009900;
inline constexpr unsigned MasterMismatchRgb = 0xFF0000;
unsigned masterFieldsRgb(const QString& masterKey, const QString& confirmation);

// What "Create" shows: "Username: " and the name, a carriage return, "Password: " and the password.
QString singlePasswordResult(const QString& name, const QString& password, const QString& lineBreak);
// The alert of "Create" with an empty name.
QString emptyNameMessage();

// ---- Grid and preview list ----------------------------------------------------------------------------------------

// The grid sorts a column by number when its heading ends in " ID", ignoring letter case ("User ID", "Student id").
bool gridSortsByNumber(const QString& heading);
// The preview list sorts a column by number when its heading holds " ID" anywhere, letter case counting.
bool previewSortsByNumber(const QString& heading);
// The value a cell sorts by: its leading number; 0 for an empty cell or one without a leading number.
double cellNumber(const QString& cell);
// Negative, 0 or positive as a's number is below, equal to or above b's.
int compareCellNumbers(const QString& a, const QString& b);

// The x of a cell's column line, in cell coordinates: the cell's right edge, one pixel further left in the
// list's last column.
int columnLineX(int cellWidth, bool lastColumn);
// Every second row from the first carries the stripe.
bool rowIsStriped(int row);
inline constexpr unsigned StripeRgb = 0xF3F6FA;
inline constexpr unsigned ColumnLineRgb = 0xCFCFCF;
// The list paints its stripe this high from the cell's top, and its column line from this top to this bottom.
inline constexpr int StripeHeight = 16;
inline constexpr int LineTop = -1;
inline constexpr int LineBottom = 18;

// The caption of "Remove Row" for a number of selected rows; empty when none is selected (the button is then off).
QString removeRowCaption(int selectedRows);

// ---- Duplicate options ------------------------------------------------------------------------------------------

// Whether a user-name formula repeats every person's account: it holds a repeat tag, read as the user-name
// formulation reads it (the first "<r" in any letter case, ended by ">" within the next four characters, with a
// count above 0 in its leading digits). Other text that starts "<r", such as "<replacetag1>" alone, is no repeat.
bool formulaRepeats(const QString& userNameFormula);
// Whether "Append number for duplicates" must be unticked and disabled: no duplicate check is left (the internal
// check unticked and the node "None", index 0), or the user-name formula repeats.
bool appendNumberLocked(bool internalCheck, int nodeIndex, const QString& userNameFormula);

} // namespace accountsrules
