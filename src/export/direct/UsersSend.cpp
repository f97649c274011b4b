/*
 * Prepares the accounts and then hands the send step a job whose files ThreadDORUR writes; a
 * preparation that is not Ready returns before any job is built.
 */
#include "export/direct/SendRoads.h"

#include "export/common/ExportPreparation.h"
#include "export/server/ExportThread.h"

namespace Module1 {

exportdirect::SendResult ExportDORURDirect(const exportdirect::WindowLink& link)
{
    if (exportcommon::prepareAccounts(true) != exportcommon::Preparation::Ready) {
        // Send is not reached on this path, so the sheet is asked to close here.
        progress.clse = true;
        return {exportdirect::SendEnd::PreparationStopped, {}, {}};
    }
    return exportdirect::Send(exportdirect::exportJob<ThreadDORUR>(QStringLiteral("Sending users to Server..."),
                                                               QStringLiteral("The users file"),
                                                               QStringLiteral("The groups file")),
                            link);
}

} // namespace Module1
