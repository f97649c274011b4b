#include "export/text/ExportText.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "export/text/TextExportRun.h"
#include "export/text/TextSettings.h"
#include "kit/CoopThread.h"

namespace TextExport {

namespace {

void resetNumbers(QList<int>& numbers)
{
    for (int row = 1; row <= Module1::numofusers; ++row) {
        if (row < numbers.size())
            numbers[row] = 0;
        kit::YieldToNextThread();
    }
}

// A check the program has not been given stops the export: accounts that were never checked are not written.
bool checkStops(const std::function<bool()>& check)
{
    if (check)
        return check();
    Module1::Alert(QStringLiteral("The accounts cannot be checked for duplicates."),
                   QStringLiteral("Nothing was exported."), 0, false);
    Module1::progress.clse = true;
    return true;
}

} // namespace

ExportLink& exportLink()
{
    static ExportLink link;
    return link;
}

void postMessage(const QString& text)
{
    Module1::progress.message = text;
    Module1::progress.Rfresh = true;
    Module1::PumpEvents();
}

Preparation prepareAccounts(const ExportLink& link)
{
    if (link.showProgressSheet)
        link.showProgressSheet();
    Module1::progress.max = 0;
    postMessage(QStringLiteral("Assembling Names"));
    if (!(link.concatenation ? link.concatenation() : Module1::Concatenation()))
        return Preparation::Cancelled;
    postMessage(QStringLiteral("Assembling Short Names"));
    if (!(link.concatenationShort ? link.concatenationShort() : Module1::ConcatenationShort()))
        return Preparation::Cancelled;
    postMessage(QStringLiteral("Checking for name duplicates internally..."));
    resetNumbers(UsersModule::anrn);
    if (checkStops(link.dupCheck))
        return Preparation::StoppedByCheck;
    resetNumbers(UsersModule::ansn);
    postMessage(QStringLiteral("Checking for short name duplicates internally..."));
    if (checkStops(link.dupCheckShort))
        return Preparation::StoppedByCheck;
    if (checkStops(link.dupNetInfo))
        return Preparation::StoppedByCheck;
    return Preparation::Ready;
}

QString proposedFileName(const QString& importedFileName)
{
    const qsizetype dot = importedFileName.indexOf(u'.');
    return (dot < 0 ? importedFileName : importedFileName.left(dot)) + QStringLiteral(".txt");
}

} // namespace TextExport

namespace Module1 {

ThreadText* ExportText()
{
    using namespace TextExport;
    const ExportLink& link = exportLink();
    if (prepareAccounts(link) != Preparation::Ready) {
        progress.clse = true;
        return nullptr;
    }
    // User IDs that the directory cannot keep are refused before a file is chosen.
    QString message;
    QString explanation;
    if (!runUserIdsAllowed(sor, &message, &explanation)) {
        Alert(message, explanation, 0, false);
        progress.clse = true;
        return nullptr;
    }
    postMessage(QStringLiteral("Ready to save file..."));
    // A Stop pressed after the last step that looks for it ends the export here: the worker would stop before its
    // first record and leave the chosen file holding the header alone.
    if (cncld) {
        progress.clse = true;
        return nullptr;
    }
    fim = kit::FolderItem();
    const QString path = link.askSaveFile ? link.askSaveFile(proposedFileName(ImportedFileName)) : QString();
    if (!path.isEmpty())
        fim = kit::FolderItem(path);
    return StartTextExportThread();
}

} // namespace Module1
