#include "export/text/TextSend.h"

#include "export/direct/SendRoads.h"
#include "export/common/ExportPreparation.h"
#include "export/text/TextExportRun.h"

namespace Module1 {

directsend::SendResult ExportTextDirect(const directsend::WindowLink& link)
{
    if (exportserver::prepareAccounts(true) != exportserver::Preparation::Ready) {
        progress.clse = true;
        return {directsend::SendEnd::PreparationStopped, {}, {}};
    }
    directsend::SendJob job = directsend::exportJob<ThreadText>(QStringLiteral("Sending to Server..."),
                                                                QStringLiteral("The export file"), QString());
    // The text export has no groups file.
    job.sendGroups = false;
    return directsend::Send(job, link);
}

} // namespace Module1
