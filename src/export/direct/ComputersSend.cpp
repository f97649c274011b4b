#include "export/direct/SendRoads.h"

#include "export/direct/ComputersExport.h"
#include "export/server/ExportProgress.h"

namespace Module1 {

directsend::SendResult ExportComputerListsDirect(const directsend::WindowLink& link)
{
    EscapeEthernetAddresses();
    directsend::SendJob job;
    job.write = [](const QString& mainFile, const QString& groupsFile) {
        // Workers cannot open windows: the sheet the worker reports to is put up here.
        exportserver::showProgressSheet();
        return directsend::runExportWorker<ThreadMOSXSC>(mainFile, groupsFile);
    };
    job.sendGroups = DORURExportGroups;
    job.firstStep = QStringLiteral("Sending to Server...");
    job.mainLabel = QStringLiteral("The computers file");
    job.groupsLabel = QStringLiteral("The computer groups file");
    return directsend::Send(job, link);
}

} // namespace Module1
