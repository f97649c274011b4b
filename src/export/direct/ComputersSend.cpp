#include "export/direct/SendRoads.h"

#include "export/direct/ComputersExport.h"
#include "export/common/ExportProgress.h"

namespace Module1 {

exportdirect::SendResult ExportComputerListsDirect(const exportdirect::WindowLink& link)
{
    EscapeEthernetAddresses();
    // Workers cannot open windows: the sheet the worker reports to is put up before it starts.
    return exportdirect::Send(exportdirect::exportJob<ThreadMOSXSC>(
                                QStringLiteral("Sending to Server..."), QStringLiteral("The computers file"),
                                QStringLiteral("The computer groups file"), exportcommon::showProgressSheet),
                            link);
}

} // namespace Module1
