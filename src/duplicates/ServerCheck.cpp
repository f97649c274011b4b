/*
 * Carries the server check from the chosen node to its verdict: the node's users are read once
 * into local records, which runPasses then compares with the table. True tells the caller to stop;
 * the reason is left in Module1::dupinfo.
 */
#include "duplicates/ServerExport.h"
#include "duplicates/ServerPasses.h"

#include "accounts/Module1.h"

namespace dupcheck::server {

namespace {

bool failureOutcome(const QString& why)
{
    Module1::Alert(QStringLiteral("Unable to get a report from the server"), why, 0, true);
    Module1::dupinfo = QStringLiteral("Unable to get a report from the server.");
    Module1::progress.clse = true;
    return true;
}

} // namespace

bool checkServer(const dupcheck::Options& options, const Pump& pump, const Exporter& exporter)
{
    const int chosen = options.node ? options.node() : 0;
    // A choice other than 1 or 2 becomes None, which returns false before any shared state is
    // touched.
    const Node node = chosen == 1 ? Node::Ldap : chosen == 2 ? Node::Local : Node::None;
    if (node == Node::None)
        return false;

    // Lives until the function returns, so it spans both the export and the passes.
    const dupcheck::TableGuard guard;
    if (!guard.acquired())
        return dupcheck::busyOutcome(options);

    Module1::progress.message = QStringLiteral("Checking for duplicates with server...");
    Module1::progress.Rfresh = true;
    pump.doEvents();
    // runPasses sets this heading only from pass 2 on; pass 1 relies on it being here.
    Module1::dupinfo = reportHeading();

    ServerRecords records;
    QString error;
    bool ok = false;
    if (exporter) {
        ok = exporter(node, &records, &error);
    } else {
        ExportResult result = exportNodeUsers(node);
        ok = result.ok;
        records = std::move(result.records);
        error = result.error;
    }
    if (!ok)
        return failureOutcome(error);
    return runPasses(records, options, pump);
}

} // namespace dupcheck::server

namespace Module1 {

bool DupNetInfo()
{
    return dupcheck::server::checkServer(dupcheck::windowOptions());
}

} // namespace Module1
