#include "export/direct/SendRoads.h"

#include "export/common/ExportPreparation.h"
#include "export/server/ExportThread.h"

namespace Module1 {

directsend::SendResult ExportDORURDirect(const directsend::WindowLink& link)
{
    if (exportserver::prepareAccounts(true) != exportserver::Preparation::Ready) {
        progress.clse = true;
        return {directsend::SendEnd::PreparationStopped, {}, {}};
    }
    return directsend::Send(directsend::exportJob<ThreadDORUR>(QStringLiteral("Sending users to Server..."),
                                                               QStringLiteral("The users file"),
                                                               QStringLiteral("The groups file")),
                            link);
}

} // namespace Module1
