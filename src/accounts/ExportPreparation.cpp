/*
 * Runs the steps that come before accounts are written and tells the caller whether the export may
 * go on. PrepareAccounts formulates the user names, then the short names, then runs three
 * duplicate checks; the first step that cancels or stops ends the run, so a later step can count
 * on the earlier ones having finished. Text for the user travels through the shared progress
 * fields, which PostProgressMessage fills before it turns the event loop.
 */
#include "accounts/ExportPreparation.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"

namespace Module1 {

namespace {

void resetNumbers(QList<int>& numbers, bool yielding)
{
    if (!yielding) {
        // Cut down to the scratch row and grown again: every row holds 0, row 0 keeps its value.
        numbers.resize(qMin<qsizetype>(numbers.size(), 1));
        numbers.resize(qMax(1, numofusers + 1), 0);
        return;
    }
    // This way never grows the list: with 3 elements and 5 users, rows 1 and 2 are set to 0 and
    // rows 3 to 5 only yield. The size is read anew for each row, because other code may run
    // during the yield.
    for (int row = 1; row <= numofusers; ++row) {
        if (row < numbers.size())
            numbers[row] = 0;
        kit::YieldToNextThread();
    }
}

bool formulated(const std::function<bool()>& step, bool (*standard)())
{
    return step ? step() : standard();
}

bool checkStops(const std::function<bool()>& check)
{
    if (check)
        return check();
    Alert(QStringLiteral("The accounts cannot be checked for duplicates."), QStringLiteral("Nothing was exported."), 0,
          false);
    progress.clse = true;
    return true;
}

} // namespace

void PostProgressMessage(const QString& text)
{
    progress.message = text;
    progress.Rfresh = true;
    PumpEvents();
}

Preparation PrepareAccounts(const PreparationSteps& steps, bool yieldingResets)
{
    if (steps.showProgressSheet)
        steps.showProgressSheet();
    progress.max = 0;
    PostProgressMessage(QStringLiteral("Assembling Names"));
    if (!formulated(steps.concatenation, [] { return Concatenation(); }))
        return Preparation::Cancelled;
    PostProgressMessage(QStringLiteral("Assembling Short Names"));
    if (!formulated(steps.concatenationShort, [] { return ConcatenationShort(); }))
        return Preparation::Cancelled;
    PostProgressMessage(QStringLiteral("Checking for name duplicates internally..."));
    resetNumbers(UsersModule::anrn, yieldingResets);
    if (checkStops(steps.dupCheck))
        return Preparation::StoppedByCheck;
    resetNumbers(UsersModule::ansn, yieldingResets);
    PostProgressMessage(QStringLiteral("Checking for short name duplicates internally..."));
    if (checkStops(steps.dupCheckShort))
        return Preparation::StoppedByCheck;
    if (checkStops(steps.dupNetInfo))
        return Preparation::StoppedByCheck;
    return Preparation::Ready;
}

QString ProposedExportName(const QString& importedFileName)
{
    // The first dot decides, so "year.7.csv" gives "year.txt". A name without a dot keeps its
    // whole text, and an empty name gives just ".txt".
    const qsizetype dot = importedFileName.indexOf(u'.');
    return (dot < 0 ? importedFileName : importedFileName.left(dot)) + QStringLiteral(".txt");
}

} // namespace Module1
