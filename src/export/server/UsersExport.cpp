#include "export/server/UsersExport.h"

#include "accounts/Module1.h"
#include "app/Window1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"
#include "duplicates/ServerPasses.h"
#include "export/server/ExportProgress.h"
#include "export/server/ExportThread.h"
#include "kit/CoopThread.h"
#include "kit/ui/Dialogs.h"

namespace exportserver {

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
    PreparationSteps steps = preparationSteps();
    steps.showProgressSheet = [] { showProgressSheet(); };
    return Module1::PrepareAccounts(steps, yieldingResets);
}

QString defaultExportName(const QString& importedFileName)
{
    return Module1::ProposedExportName(importedFileName);
}

} // namespace exportserver

namespace Module1 {

void ExportDORUR()
{
    using namespace exportserver;
    if (prepareAccounts(true) != Preparation::Ready)
        return;
    postMessage(QStringLiteral("Ready to save file..."));
    // A Stop that came after the last step that looks for it ends the run here, before a file is chosen: the
    // worker would stop at its first row and leave the chosen file with the header alone.
    if (cncld) {
        progress.clse = true;
        return;
    }
    fim = kit::FolderItem();
    const QString path = kit::dialogs::getSaveFile(Window1::existing(), QStringLiteral("Export Users"),
                                                   QStringLiteral("text"), defaultExportName(ImportedFileName));
    if (!path.isEmpty())
        fim = kit::FolderItem(path);
    StartUsersExportThread();
}

} // namespace Module1
