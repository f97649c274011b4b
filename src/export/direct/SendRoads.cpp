#include "export/direct/SendRoads.h"

#include "accounts/Module1.h"
#include "export/direct/ComputersExport.h"
#include "export/server/ExportThread.h"

namespace Module1 {

namespace {

// The worker of an export run on the send's files: Module1::fim and fimg point at them (so the worker names no
// groups file of its own), and the send waits until the worker has ended.
template <typename Worker> auto runWorker(const QString& mainFile, const QString& groupsFile)
{
    fim = kit::FolderItem(mainFile);
    fimg = kit::FolderItem(groupsFile);
    Worker worker;
    worker.Start();
    directsend::waitUntilEnded(worker);
    return worker.result();
}

directsend::WriterEnd usersEnd(UsersExportEnd end)
{
    switch (end) {
    case UsersExportEnd::Finished:
        return directsend::WriterEnd::Finished;
    case UsersExportEnd::Cancelled:
        return directsend::WriterEnd::Cancelled;
    default:
        return directsend::WriterEnd::Failed;
    }
}

directsend::WriterEnd computersEnd(ComputersExportEnd end)
{
    switch (end) {
    case ComputersExportEnd::Finished:
        return directsend::WriterEnd::Finished;
    case ComputersExportEnd::Cancelled:
        return directsend::WriterEnd::Cancelled;
    default:
        return directsend::WriterEnd::Failed;
    }
}

} // namespace

directsend::SendResult ExportDORURDirect(const UsersSendLink& link)
{
    if (!link.prepareAccounts || !link.prepareAccounts()) {
        progress.clse = true;
        return {directsend::SendEnd::PreparationStopped, {}, {}};
    }
    directsend::SendJob job;
    job.write = [](const QString& mainFile, const QString& groupsFile) {
        return usersEnd(runWorker<ThreadDORUR>(mainFile, groupsFile));
    };
    job.sendGroups = DORURExportGroups;
    job.firstStep = QStringLiteral("Sending users to Server...");
    job.mainLabel = QStringLiteral("The users file");
    job.groupsLabel = QStringLiteral("The groups file");
    return directsend::Send(job, link.window);
}

directsend::SendResult ExportComputerListsDirect(const directsend::WindowLink& link)
{
    EscapeEthernetAddresses();
    directsend::SendJob job;
    job.write = [&link](const QString& mainFile, const QString& groupsFile) {
        // Workers cannot open windows: the sheet the worker reports to is put up here.
        if (link.showProgressSheet)
            link.showProgressSheet();
        return computersEnd(runWorker<ThreadMOSXSC>(mainFile, groupsFile));
    };
    job.sendGroups = DORURExportGroups;
    job.firstStep = QStringLiteral("Sending to Server...");
    job.mainLabel = QStringLiteral("The computers file");
    job.groupsLabel = QStringLiteral("The computer groups file");
    return directsend::Send(job, link);
}

} // namespace Module1
