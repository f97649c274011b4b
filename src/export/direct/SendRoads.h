#pragma once

#include "accounts/Module1.h"
#include "export/direct/DirectSend.h"

// "Send to Server…" for the users export and for the computers export: each writes its files with the worker of its
// ordinary export into the send's temporary files and hands them to the send step.
namespace Module1 {

// The users send: the users export's preparation (exportcommon::prepareAccounts: the progress sheet, the names and
// short names formulated, the three duplicate checks; a send it stops ends with the sheet closed and no file made),
// then the users file and, with groups exported, the groups file written by the users export's worker
// (ThreadDORUR) and sent.
exportdirect::SendResult ExportDORURDirect(const exportdirect::WindowLink& link);

// The computers send: the Ethernet addresses escaped, then the computers file and, with groups exported, the
// computer-groups file written by the computers export's worker (ThreadMOSXSC) under the progress sheet and sent.
exportdirect::SendResult ExportComputerListsDirect(const exportdirect::WindowLink& link);

} // namespace Module1

namespace exportdirect {

// The job of an export's send: its worker (beforeWorker first, when given) writes the files, with Module1::fim and
// fimg pointing at the send's files (so the worker names no groups file of its own), and the send waits until the
// worker has ended; the groups file is sent when the set-up exports groups. The worker's result (an enumeration
// with Finished and Cancelled among its values, every other value a failure) tells how the writing ended.
template <typename Worker>
SendJob exportJob(const QString& firstStep, const QString& mainLabel, const QString& groupsLabel,
                  std::function<void()> beforeWorker = {})
{
    SendJob job;
    job.write = [beforeWorker](const QString& mainFile, const QString& groupsFile) {
        if (beforeWorker)
            beforeWorker();
        Module1::fim = kit::FolderItem(mainFile);
        Module1::fimg = kit::FolderItem(groupsFile);
        Worker worker;
        worker.Start();
        waitUntilEnded(worker);
        using End = decltype(worker.result());
        const End end = worker.result();
        // The worker's own note on Stop names the send's temporary files; what the administrator learns is that
        // nothing reached the server.
        if (end == End::Cancelled)
            Module1::Alert(QStringLiteral("Sending to the server was stopped."), QStringLiteral("Nothing was sent."),
                           1, false);
        return end == End::Finished    ? WriterEnd::Finished
               : end == End::Cancelled ? WriterEnd::Cancelled
                                       : WriterEnd::Failed;
    };
    job.sendGroups = Module1::DORURExportGroups;
    job.firstStep = firstStep;
    job.mainLabel = mainLabel;
    job.groupsLabel = groupsLabel;
    return job;
}

} // namespace exportdirect
