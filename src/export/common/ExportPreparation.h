#pragma once

#include <QString>

#include <functional>

namespace exportcommon {

// The steps the users export and its preview take before they write: the formulation of user names and short
// names (false: the user pressed Stop) and the three duplicate checks (true: stop). They are the real functions
// unless a test replaces them; resetPreparationSteps() restores them.
struct PreparationSteps
{
    std::function<bool()> concatenation;
    std::function<bool()> concatenationShort;
    std::function<bool()> dupCheck;
    std::function<bool()> dupCheckShort;
    std::function<bool()> dupNetInfo;
};
PreparationSteps& preparationSteps();
void resetPreparationSteps();

// How a preparation ended.
enum class Preparation { Ready, Cancelled, StoppedByCheck };

// The preparation shared by the export and the preview: progress sheet, formulation, the duplicate checks with
// their number resets. yieldingResets makes the number resets yield once per row (the export does).
Preparation prepareAccounts(bool yieldingResets);

// The file name the save dialog proposes: the last imported file's name up to its first ".", then ".txt".
QString defaultExportName(const QString& importedFileName);

} // namespace exportcommon
