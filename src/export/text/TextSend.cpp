/*
 * Prepares the accounts and, only if they are ready, hands a job that runs ThreadText to the
 * shared send step. When preparation stops, it sets progress.clse itself and returns
 * PreparationStopped before any job exists.
 */
#include "export/text/TextSend.h"

#include "export/direct/SendRoads.h"
#include "export/common/ExportPreparation.h"
#include "export/text/TextExportRun.h"

namespace Module1 {

exportdirect::SendResult ExportTextDirect(const exportdirect::WindowLink& link)
{
    if (exportcommon::prepareAccounts(true) != exportcommon::Preparation::Ready) {
        progress.clse = true;
        return {exportdirect::SendEnd::PreparationStopped, {}, {}};
    }
    exportdirect::SendJob job = exportdirect::exportJob<ThreadText>(QStringLiteral("Sending to Server..."),
                                                                QStringLiteral("The export file"), QString());
    // The text export has no groups file.
    job.sendGroups = false;
    return exportdirect::Send(job, link);
}

} // namespace Module1
