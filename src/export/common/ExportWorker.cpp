/*
 * Turns an exception into an alert and then flags the shared progress state to close.
 */
#include "export/common/ExportWorker.h"

#include "accounts/Module1.h"

namespace exportcommon {

void reportStopped(const QString& stopped, const std::exception& e)
{
    constexpr int stopIcon = 0;
    Module1::Alert(stopped, QString::fromUtf8(e.what()), stopIcon, false);
    Module1::progress.clse = true;
}

} // namespace exportcommon
