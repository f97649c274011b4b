#include "export/direct/SendRoads.h"

#include "export/server/ExportPreparation.h"
#include "export/server/ExportThread.h"

namespace Module1 {

directsend::SendResult ExportDORURDirect(const directsend::WindowLink& link)
{
    if (exportserver::prepareAccounts(true) != exportserver::Preparation::Ready) {
        progress.clse = true;
        return {directsend::SendEnd::PreparationStopped, {}, {}};
    }
    directsend::SendJob job;
    job.write = [](const QString& mainFile, const QString& groupsFile) {
        return directsend::runExportWorker<ThreadDORUR>(mainFile, groupsFile);
    };
    job.sendGroups = DORURExportGroups;
    job.firstStep = QStringLiteral("Sending users to Server...");
    job.mainLabel = QStringLiteral("The users file");
    job.groupsLabel = QStringLiteral("The groups file");
    return directsend::Send(job, link);
}

} // namespace Module1
