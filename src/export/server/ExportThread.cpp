/*
 * Runs the users export from checks to finished files. ID ranges and group names are checked
 * before a file is opened; then each account's record is built, checked and written to a
 * RecordFile, while its name is collected for checks over the whole run. Only when these pass are
 * the users file and the optional groups file staged, and after that put in place. Each return of
 * RunUsersExport calls endSignals first, so the progress sheet is told to close however the run
 * ends, and the returns after opening that place no users file cancel what was staged or written,
 * except where open or stage itself failed.
 */
#include "export/server/ExportThread.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"
#include "export/common/ExportFormat.h"
#include "export/common/RecordNames.h"
#include "export/common/UnheldCharacters.h"
#include "export/server/ExportGroups.h"
#include "export/server/ExportUserRecord.h"

#include <memory>

namespace Module1 {

namespace {

// The report flag is set before clse, so that code acting on clse already finds it. Callers pass
// true only once the users file is in place.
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

// The account of a row (and repeat) as the alerts name it.
QString accountText(int row, int repeat)
{
    return repeat > 0 ? QStringLiteral("row %1 (repeat %2)").arg(row).arg(repeat) : QStringLiteral("row %1").arg(row);
}

// A record whose name an earlier record of the file has: the directory would keep one of them and drop the other
// without a word, so the file is not written.
void alertNameTwice(const QString& name, exportcommon::RecordNames::Place place,
                    exportcommon::RecordNames::Place earlier, const QList<kit::FolderItem>& files)
{
    QString why = QStringLiteral("The account of %1 would be written with the record name “%2”, which the account of "
                                 "%3 has already: the directory keeps one account of a name, so one of the two "
                                 "would be lost. Change the names (or let the duplicate checks run) and export again. ")
                      .arg(accountText(place.row, place.repeat), name, accountText(earlier.row, earlier.repeat));
    Alert(QStringLiteral("The users file was not written."), why + exportcommon::unwrittenNote(files), 0, false);
}

// Records without a usable name: the directory would refuse them or split their names, so the file is not written;
// the alert names the accounts and the table marks their rows.
void alertUnusablyNamed(const std::vector<exportcommon::RecordNames::Place>& places,
                        const QList<kit::FolderItem>& files)
{
    // Keeps the alert readable: with 23 accounts it names 20 and adds " and 3 more", while the
    // rows of all 23 are still marked.
    constexpr std::size_t Named = 20;
    QStringList accounts;
    QList<int> rows;
    for (const exportcommon::RecordNames::Place& p : places) {
        if (accounts.size() < qsizetype(Named))
            accounts.append(accountText(p.row, p.repeat));
        // Compares with the last row added, so that successive repeats of one row mark it once.
        if (rows.isEmpty() || rows.last() != p.row)
            rows.append(p.row);
    }
    QString which = accounts.join(QStringLiteral(", "));
    if (places.size() > Named)
        which += QStringLiteral(" and %1 more").arg(places.size() - Named);
    const QString why =
        QStringLiteral("The account of %1 would be written without a usable record name: its short name is empty, "
                       "begins with “,” or holds “:” or a line break, which the directory refuses or splits into other "
                       "names. Change the short names of the rows marked in the table (or the short "
                       "name formulation) and export again. ")
            .arg(which);
    Alert(QStringLiteral("The users file was not written."), why + exportcommon::unwrittenNote(files), 0, false);
    // The callback may be unset, and calling an empty one would throw, so it is tested first.
    if (const dupcheck::Options options = dupcheck::windowOptions(); options.markRows)
        options.markRows(rows);
}

} // namespace

UsersExportEnd RunUsersExport()
{
    // Starts one below the first ID, as building a record raises the counter before using it. The
    // records must therefore be built once each and in file order.
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    const kit::FolderItem target = fim;
    if (!target.isValid()) {
        endSignals(false);
        return UsersExportEnd::NoTarget;
    }
    // Integer division: 1234 users give 123, and fewer than 10 give 0.
    progress.max = numofusers / 10;

    QString why;
    if (!exportusers::userIdsInRange(&why)) {
        Alert(QStringLiteral("User ID is out of range."), why, 0, false);
        endSignals(false);
        return UsersExportEnd::Refused;
    }
    // Checked even when no groups file is wanted, because the users file itself carries a primary
    // group ID for its accounts.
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
    // Taken once for the run, so that the mail, chat and name case decisions are the same for all
    // records and are not worked out again per account.
    const exportusers::RecordBatch batch = exportusers::RecordBatch::current();
    // An invalid item stands for "no groups file" from here on; the later steps test
    // groups.isValid() and not the setting, which could change while the run yields.
    const kit::FolderItem groups = DORURExportGroups ? exportusers::groups::groupsFileTarget() : kit::FolderItem();
    const QList<kit::FolderItem> files =
        groups.isValid() ? QList<kit::FolderItem>{target, groups} : QList<kit::FolderItem>{target};
    exportcommon::RecordNames names;
    // Room for one name per account: 300 users with 2 repeats reserve 600. Negative counts are
    // raised first, as the cast would make them huge.
    names.reserve(std::size_t(qMax(0, numofusers)) * std::size_t(qMax(1, urpt)));
    for (int row = 1; row <= numofusers; ++row) {
        pbscaler(row);
        // Stop is looked at once per row, so a row that has begun still gets all its repeats.
        if (cncld) {
            stopped = true;
            break;
        }
        // Repeats count from 1, and k = 0 means an account without a number: urpt = 3 gives k = 1,
        // 2, 3, urpt = 0 a single pass.
        for (int k = repeatMode ? 1 : 0; k <= (repeatMode ? urpt : 0); ++k) {
            exportusers::buildUserRecord(record, row, k, counter, batch);
            if (!recordIsWhole(record.view(), row)) {
                out.cancel();
                endSignals(false);
                return UsersExportEnd::Refused;
            }
            // Comes before the record is added or written, so the run ends at the first such
            // account, whereas name problems are gathered until the loop is done.
            if (const exportcommon::UnheldCharacter unheld = exportcommon::unheldCharacter(record.view());
                unheld.field >= 0) {
                out.cancel();
                Alert(QStringLiteral("The users file was not written."),
                      exportcommon::unheldExplanation(QStringLiteral("The account of ") + accountText(row, k), unheld,
                                                      exportcommon::usersHeader()) +
                          QLatin1Char(' ') + exportcommon::unwrittenNote(files),
                      0, false);
                endSignals(false);
                return UsersExportEnd::Refused;
            }
            // Only collects here. Judging the names after the loop lets one alert list all the
            // unusable ones, and a clash can be between rows far apart.
            names.add(record.view(), {row, k});
            out.writeLine(record.view());
            kit::YieldToNextThread();
        }
        if (repeatMode)
            kit::YieldToNextThread();
    }

    // A stopped run writes nothing: the earlier users and groups files stay as they were.
    if (stopped) {
        out.cancel();
        ThreadCancelled = true;
        exportcommon::alertStoppedUnwritten(files);
        endSignals(false);
        return UsersExportEnd::Cancelled;
    }

    // A record without a usable name would be refused or split by the directory: then no file is placed.
    if (!names.unusablyNamed().empty()) {
        out.cancel();
        alertUnusablyNamed(names.unusablyNamed(), files);
        endSignals(false);
        return UsersExportEnd::Refused;
    }

    // A record name written twice would lose an account in the directory: then no file is placed.
    exportcommon::RecordNames::Place twice, earlier;
    if (QString taken; names.nameTwice(&twice, &taken, &earlier)) {
        out.cancel();
        alertNameTwice(taken, twice, earlier, files);
        endSignals(false);
        return UsersExportEnd::Refused;
    }

    // The users file and the groups file go in place together, or neither does.
    QString error;
    // Staging the users file before the groups file is written leaves the earlier files untouched
    // while either can still fail.
    if (!out.stage(&error)) {
        exportcommon::alertCannotCreate(target, error);
        endSignals(false);
        return UsersExportEnd::UsersFileFailed;
    }
    exportcommon::RecordFile groupsOut;
    bool refused = false;
    // The groups file is only staged too. If that fails, the staged users file is dropped, so that
    // no new users file appears without its groups.
    if (groups.isValid() && !exportusers::groups::writeGroupsFile(groups, &error, &groupsOut, &refused)) {
        out.cancel();
        // A refusal comes from the group data, which the user can change, and gets the
        // explanation; other failures concern the file itself and are reported as such.
        if (refused)
            Alert(QStringLiteral("The groups file was not written."),
                  error + QLatin1Char(' ') + exportcommon::unwrittenNote(files), 0, false);
        else
            exportcommon::alertCannotCreate(groups, error);
        endSignals(false);
        return refused ? UsersExportEnd::Refused : UsersExportEnd::GroupsFileFailed;
    }
    // The users file goes first. If it cannot be placed, the staged groups file is cancelled and
    // not left to stand beside the earlier users file.
    if (!out.place(&error)) {
        groupsOut.cancel();
        exportcommon::alertCannotCreate(target, error);
        endSignals(false);
        return UsersExportEnd::UsersFileFailed;
    }
    // The users file is already in place at this point and stays, so the run ends with a report
    // although the groups file failed.
    if (groups.isValid() && !groupsOut.place(&error)) {
        exportcommon::alertCannotCreate(groups, error);
        endSignals(true);
        return UsersExportEnd::GroupsFileFailed;
    }
    endSignals(true);
    return UsersExportEnd::Finished;
}

namespace {
// Owns the worker, so a pointer got from lastUsersExportThread() must not be kept past the next
// start, which replaces it.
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

// Gives the base class the function to run, and the end value and alert title for a run broken off
// by an unexpected error.
ThreadDORUR::ThreadDORUR(QObject* parent)
    : ExportWorker(Module1::RunUsersExport, Module1::UsersExportEnd::Failed, QStringLiteral("The users export stopped."),
                   parent)
{
}

QString ThreadDORUR::ConstructChat()
{
    return exportusers::ConstructChat();
}
