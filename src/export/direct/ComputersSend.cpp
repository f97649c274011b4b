#include "export/direct/SendRoads.h"

#include "export/direct/ComputersExport.h"
#include "export/common/ExportProgress.h"

namespace Module1 {

directsend::SendResult ExportComputerListsDirect(const directsend::WindowLink& link)
{
    EscapeEthernetAddresses();
    // Workers cannot open windows: the sheet the worker reports to is put up before it starts.
    return directsend::Send(directsend::exportJob<ThreadMOSXSC>(
                                QStringLiteral("Sending to Server..."), QStringLiteral("The computers file"),
                                QStringLiteral("The computer groups file"), exportserver::showProgressSheet),
                            link);
}

} // namespace Module1
