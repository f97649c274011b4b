/*
 * Gives the pupil and folder exports their shared steps as thin calls onto the common preparation,
 * the progress state and the window's link. Results travel through Module1: the sheet's text in
 * progress and the chosen folder in fim. Either callback of a link may be unset, and each is
 * tested before use.
 */
#include "export/pupils/ExportLink.h"

#include "accounts/Module1.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"

namespace exportpupils::entry {

void openSheet()
{
    exportcommon::showProgressSheet();
    Module1::progress.max = 0;
}

void show(const QString& text)
{
    Module1::progress.message = text;
    Module1::progress.Rfresh = true;
}

bool concatenation()
{
    return exportcommon::preparationSteps().concatenation();
}

bool concatenationShort()
{
    return exportcommon::preparationSteps().concatenationShort();
}

bool dupCheckStops()
{
    return exportcommon::preparationSteps().dupCheck();
}

bool dupCheckShortStops()
{
    return exportcommon::preparationSteps().dupCheckShort();
}

bool dupNetInfoStops()
{
    return exportcommon::preparationSteps().dupNetInfo();
}

void resetNumbers(QList<int>& numbers)
{
    // Row 0 is never touched, and the array's size limits the loop: 5 users with an array of 4
    // clear rows 1 to 3. An empty array gives -1, so nothing runs.
    const int last = int(qMin<qsizetype>(Module1::numofusers, numbers.size() - 1));
    for (int row = 1; row <= last; ++row)
        numbers[row] = 0;
}

void chooseTarget(const ExportLink& link, const QString& prompt, const QString& title)
{
    const QString path = link.chooseFolder ? link.chooseFolder(prompt, title) : QString();
    // A cancelled dialog replaces any earlier target, so an old folder cannot be reused by
    // mistake.
    Module1::fim = path.isEmpty() ? kit::FolderItem() : kit::FolderItem(path);
}

void fillPreview(const ExportLink& link, const QStringList& headings, std::vector<QStringList> rows)
{
    if (link.fillPreview)
        link.fillPreview(headings, std::move(rows));
}

void previewFailed(const std::exception& error)
{
    constexpr int stopIcon = 0;
    Module1::Alert(QStringLiteral("The preview stopped."), QString::fromUtf8(error.what()), stopIcon, false);
}

} // namespace exportpupils::entry
