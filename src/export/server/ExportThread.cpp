#include "export/server/ExportThread.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "export/common/ExportFormat.h"
#include "export/server/ExportGroups.h"
#include "export/server/ExportUserRecord.h"

#include <memory>

namespace Module1 {

namespace {

void endSignals(bool report)
{
    if (report)
        progress.doAReport = true;
    progress.clse = true;
}

// A record that does not hold exactly the attributes of the header would move values into other attributes; the
// escaping makes it impossible, and this check makes sure.
bool recordIsWhole(QStringView record, int row)
{
    if (exportcommon::fieldCount(record) == exportcommon::UsersFieldCount)
        return true;
    Alert(QStringLiteral("The users file was not written."),
          QStringLiteral("The account of row %1 did not give the %2 attributes of a user record.")
              .arg(row)
              .arg(exportcommon::UsersFieldCount),
          0, false);
    return false;
}

} // namespace

UsersExportEnd RunUsersExport()
{
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    const kit::FolderItem target = fim;
    if (!target.isValid()) {
        endSignals(false);
        return UsersExportEnd::NoTarget;
    }
    progress.max = numofusers / 10;

    QString why;
    if (!exportusers::userIdsInRange(&why)) {
        Alert(QStringLiteral("User ID is out of range."), why, 0, false);
        endSignals(false);
        return UsersExportEnd::Refused;
    }
    if (!exportusers::groups::groupIdsInRange(&why)) {
        Alert(QStringLiteral("Group ID is out of range"), why, 0, false);
        endSignals(false);
        return UsersExportEnd::Refused;
    }
    if (DORURExportGroups && !exportusers::groups::groupsHaveRecordNames(&why)) {
        Alert(QStringLiteral("A group has no record name."), why, 0, false);
        endSignals(false);
        return UsersExportEnd::Refused;
    }

    exportcommon::RecordFile out;
    if (QString reason; !out.open(target.path(), &reason)) {
        exportcommon::alertCannotCreate(target, reason);
        endSignals(false);
        return UsersExportEnd::UsersFileFailed;
    }
    out.writeLine(exportcommon::usersHeader());

    const bool repeatMode = urpt != 0;
    progress.message = repeatMode ? QStringLiteral("Exporting %1 X %2 users for Mac OS X").arg(numofusers).arg(urpt)
                                  : QStringLiteral("Exporting %1 users for Mac OS X").arg(numofusers);
    bool stopped = false;
    exportcommon::RecordText record;
    const exportusers::RecordBatch batch = exportusers::RecordBatch::current();
    for (int row = 1; row <= numofusers; ++row) {
        pbscaler(row);
        if (cncld) {
            stopped = true;
            break;
        }
        for (int k = repeatMode ? 1 : 0; k <= (repeatMode ? urpt : 0); ++k) {
            exportusers::buildUserRecord(record, row, k, counter, batch);
            if (!recordIsWhole(record.view(), row)) {
                out.cancel();
                endSignals(false);
                return UsersExportEnd::Refused;
            }
            out.writeLine(record.view());
            kit::YieldToNextThread();
        }
        if (repeatMode)
            kit::YieldToNextThread();
    }

    QString error;
    if (!out.commit(&error)) {
        exportcommon::alertCannotCreate(target, error);
        endSignals(false);
        return UsersExportEnd::UsersFileFailed;
    }
    if (stopped) {
        ThreadCancelled = true;
        endSignals(false);
        return UsersExportEnd::Cancelled;
    }

    if (DORURExportGroups) {
        const kit::FolderItem groups = exportusers::groups::groupsFileTarget();
        if (!exportusers::groups::writeGroupsFile(groups, &error)) {
            exportcommon::alertCannotCreate(groups, error);
            endSignals(true);
            return UsersExportEnd::GroupsFileFailed;
        }
    }
    endSignals(true);
    return UsersExportEnd::Finished;
}

namespace {
std::unique_ptr<ThreadDORUR> lastThread;
}

ThreadDORUR* lastUsersExportThread()
{
    return lastThread.get();
}

ThreadDORUR* StartUsersExportThread()
{
    return kit::startKeptWorker(lastThread);
}

} // namespace Module1

ThreadDORUR::ThreadDORUR(QObject* parent)
    : ExportWorker(Module1::RunUsersExport, Module1::UsersExportEnd::Failed, QStringLiteral("The users export stopped."),
                   parent)
{
}

QString ThreadDORUR::ConstructChat()
{
    return exportusers::ConstructChat();
}
