/*
 * Takes the accounts through name assembly and then the duplicate checks, calling each step
 * through a table that can be replaced. The first step that reports a stop ends the run, and the
 * later ones are not called. Before each of the two internal checks, its number list in
 * UsersModule is zeroed from row 1 on.
 */
#include "export/common/ExportPreparation.h"

#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"
#include "duplicates/ServerPasses.h"
#include "export/common/ExportProgress.h"
#include "kit/CoopThread.h"

namespace exportcommon {

namespace {

PreparationSteps realSteps()
{
    PreparationSteps s;
    s.concatenation = [] { return Module1::Concatenation(); };
    s.concatenationShort = [] { return Module1::ConcatenationShort(); };
    s.dupCheck = [] { return Module1::DupCheck(false); };
    s.dupCheckShort = [] { return Module1::DupCheckShort(); };
    s.dupNetInfo = [] { return Module1::DupNetInfo(); };
    return s;
}

void resetNumbers(QList<int>& numbers, bool yielding)
{
    if (!yielding) {
        // Cut down to the scratch row and grown again: every row holds 0, row 0 keeps its value.
        numbers.resize(qMin<qsizetype>(numbers.size(), 1));
        // With numofusers 3 and five old entries, the list goes to one entry and then to four;
        // qMax keeps row 0 even for a count below zero.
        numbers.resize(qMax(1, Module1::numofusers + 1), 0);
        return;
    }
    // Other threads may run between rows, so the count and the list's size are read anew on each
    // pass. The list is not resized here, and rows past its end are skipped.
    for (int row = 1; row <= Module1::numofusers; ++row) {
        if (row < numbers.size())
            numbers[row] = 0;
        kit::YieldToNextThread();
    }
}

} // namespace

PreparationSteps& preparationSteps()
{
    static PreparationSteps steps = realSteps();
    return steps;
}

void resetPreparationSteps()
{
    preparationSteps() = realSteps();
}

Preparation prepareAccounts(bool yieldingResets)
{
    const PreparationSteps& steps = preparationSteps();
    // Comes before the assembly steps because a new sheet clears the cancel flag.
    showProgressSheet();
    Module1::progress.max = 0;
    postMessage(QStringLiteral("Assembling Names"));
    if (!steps.concatenation())
        return Preparation::Cancelled;
    postMessage(QStringLiteral("Assembling Short Names"));
    if (!steps.concatenationShort())
        return Preparation::Cancelled;
    resetNumbers(UsersModule::anrn, yieldingResets);
    postMessage(QStringLiteral("Checking for name duplicates internally..."));
    if (steps.dupCheck())
        return Preparation::StoppedByCheck;
    resetNumbers(UsersModule::ansn, yieldingResets);
    postMessage(QStringLiteral("Checking for short name duplicates internally..."));
    if (steps.dupCheckShort())
        return Preparation::StoppedByCheck;
    if (steps.dupNetInfo())
        return Preparation::StoppedByCheck;
    return Preparation::Ready;
}

QString defaultExportName(const QString& importedFileName)
{
    // "staff.2.csv" gives "staff.txt"; an empty name or one that starts with a dot gives just
    // ".txt".
    const qsizetype dot = importedFileName.indexOf(u'.');
    return (dot < 0 ? importedFileName : importedFileName.left(dot)) + QStringLiteral(".txt");
}

} // namespace exportcommon
