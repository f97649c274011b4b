#include "export/direct/ComputersExport.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"
#include "export/direct/ComputersFile.h"
#include "export/common/ExportFormat.h"
#include "export/server/ExportGroups.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"
#include "export/common/RecordNames.h"
#include "export/common/UnheldCharacters.h"

#include <memory>

namespace Module1 {

namespace {

ComputersExportEnd ended(ComputersExportEnd end, bool report = false)
{
    if (report)
        progress.doAReport = true;
    progress.clse = true;
    return end;
}

// A record whose fields do not match its header would move values into other attributes, and the import tool
// refuses the whole file for it; the escaping makes it impossible, and this check makes sure.
bool recordIsWhole(const QString& record, int fields, const QString& file)
{
    if (exportcommon::fieldCount(record) == fields)
        return true;
    Alert(QStringLiteral("The %1 was not written.").arg(file),
          QStringLiteral("A record did not give the %1 attributes of its header.").arg(fields), 0, false);
    return false;
}

// A record that holds a character no directory record can hold would make the import tool refuse the whole file:
// the file is not written, and the alert names whose record it is and its attribute. whose: "The computer of row 3".
bool recordIsHeld(const QString& record, const QString& header, const QString& file, const QString& whose,
                  const QList<kit::FolderItem>& files)
{
    const exportcommon::UnheldCharacter unheld = exportcommon::unheldCharacter(record);
    if (unheld.field < 0)
        return true;
    Alert(QStringLiteral("The %1 was not written.").arg(file),
          exportcommon::unheldExplanation(whose, unheld, header) + QLatin1Char(' ') +
              exportcommon::unwrittenNote(files),
          0, false);
    return false;
}

// The directory keeps one computer of a record name, the last of the file, and tells nobody: a file that names two
// computers alike (as the directory compares names) would lose the others' addresses. The alert names every row of
// that name, so that the administrator finds them all at once.
void alertNameTwice(const QString& name, const QList<kit::FolderItem>& files)
{
    const QString folded = exportcommon::RecordNames::directoryKey(name);
    QStringList rows;
    QStringList spelled;
    for (int row = 1; row <= numofusers; ++row) {
        const QString own = exportdirect::recordName(row);
        if (exportcommon::RecordNames::directoryKey(own) == folded) {
            rows.append(QString::number(row));
            spelled.append(QStringLiteral("“%1”").arg(own));
        }
    }
    const QString rowList = rows.size() > 1 ? rows.mid(0, rows.size() - 1).join(QStringLiteral(", ")) +
                                                  QStringLiteral(" and ") + rows.last()
                                            : rows.value(0);
    Alert(QStringLiteral("The computers file was not written."),
          QStringLiteral("The computers of rows %1 would be written with one record name (%2): the directory "
                         "compares record names without regard to case and keeps one computer of a name, so the "
                         "others would be lost. Give each computer a name of its own and export again. ")
                  .arg(rowList, spelled.join(QStringLiteral(", "))) +
              exportcommon::unwrittenNote(files),
          0, false);
}

// Rows whose computer has no name: the directory refuses a computer record without a record name, and a group
// would list an empty member for it. Neither file is written; the alert names the rows and the table marks them.
void alertUnnamed(const std::vector<exportcommon::RecordNames::Place>& places, const QList<kit::FolderItem>& files)
{
    constexpr std::size_t Named = 20;
    QStringList rows;
    QList<int> marked;
    for (const exportcommon::RecordNames::Place& p : places) {
        if (rows.size() < qsizetype(Named))
            rows.append(QString::number(p.row));
        marked.append(p.row);
    }
    const QString which =
        places.size() > Named
            ? rows.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(places.size() - Named)
        : rows.size() > 1
            ? rows.mid(0, rows.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + rows.last()
            : rows.value(0);
    const QString whose = places.size() == 1 ? QStringLiteral("The computer of row %1 has").arg(which)
                                             : QStringLiteral("The computers of rows %1 have").arg(which);
    Alert(QStringLiteral("The computers file was not written."),
          whose +
              QStringLiteral(" no computer name: the directory refuses a computer record without a record "
                             "name, and a group would list an empty member for it. Give every computer of the "
                             "rows marked in the table a name and export again. ") +
              exportcommon::unwrittenNote(files),
          0, false);
    if (const dupcheck::Options options = dupcheck::windowOptions(); options.markRows)
        options.markRows(marked);
}

// false with the reason in *error when the file cannot be created or written; *refused when a record was wrong.
bool writeGroupsFile(const kit::FolderItem& target, QString* error, bool* refused)
{
    using namespace exportdirect;
    const ImportedGroups groups = collectImportedGroups();
    exportcommon::RecordFile out;
    if (!out.open(target.path(), error, kit::AsideFile::KeepMode))
        return false;
    out.writeLine(computerGroupsHeader());
    // The records are those of the groups of the set-up, then those of the imported groups.
    const QStringList names = explicitGroups() + groups.names;
    const std::vector<QString> records = groupRecords(groups);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const QString& record = records[k];
        if (!recordIsWhole(record, ComputerGroupsFieldCount, QStringLiteral("computer groups file")) ||
            !recordIsHeld(record, computerGroupsHeader(), QStringLiteral("computer groups file"),
                          QStringLiteral("The computer group “%1”").arg(names.value(qsizetype(k))), {target})) {
            out.cancel();
            *refused = true;
            return false;
        }
        out.writeLine(record);
    }
    return out.commit(error);
}

std::unique_ptr<ThreadMOSXSC> lastThread;

} // namespace

void EscapeEthernetAddresses()
{
    for (int row = 1; row <= numofusers && row < UsersModule::EthernetAddress.size(); ++row) {
        QString& address = UsersModule::EthernetAddress[row];
        address = exportdirect::escapedEthernetAddress(address);
        kit::YieldToNextThread();
    }
}

ComputersExportEnd RunComputersExport()
{
    using namespace exportdirect;
    const kit::FolderItem target = fim;
    if (!target.isValid())
        return ended(ComputersExportEnd::NoTarget);
    progress.max = numofusers / 10;

    exportcommon::RecordFile out;
    if (QString reason; !out.open(target.path(), &reason, kit::AsideFile::KeepMode)) {
        exportcommon::alertCannotCreate(target, reason);
        return ended(ComputersExportEnd::ComputersFileFailed);
    }
    out.writeLine(computersHeader());
    progress.message = QStringLiteral("Exporting %1 computers for Mac OS X").arg(numofusers);

    QList<kit::FolderItem> files{target};
    if (DORURExportGroups)
        files.append(exportusers::groups::groupsFileTarget());
    exportcommon::RecordNames names;
    names.reserve(std::size_t(qMax(0, numofusers)));
    QString record;
    int row = 1;
    for (; row <= numofusers; ++row) {
        pbscaler(row);
        if (cncld)
            break;
        buildComputerRecord(record, row);
        if (!recordIsWhole(record, ComputersFieldCount, QStringLiteral("computers file"))) {
            out.cancel();
            return ended(ComputersExportEnd::ComputersFileFailed);
        }
        if (!recordIsHeld(record, computersHeader(), QStringLiteral("computers file"),
                          QStringLiteral("The computer of row %1").arg(row), {target})) {
            out.cancel();
            return ended(ComputersExportEnd::ComputersFileFailed);
        }
        names.add(record, {row, 0});
        out.writeLine(record);
        kit::YieldToNextThread();
    }

    // A stopped run writes nothing: the earlier computers file (and its groups file) stay as they were.
    if (row <= numofusers) {
        out.cancel();
        ThreadCancelled = true;
        exportcommon::alertStoppedUnwritten(files);
        return ended(ComputersExportEnd::Cancelled);
    }
    // A computer without a name would be refused by the directory: then neither file is written.
    if (!names.unnamed().empty()) {
        out.cancel();
        alertUnnamed(names.unnamed(), files);
        return ended(ComputersExportEnd::ComputersFileFailed);
    }
    // A record name written twice would lose a computer in the directory: then neither file is written.
    if (QString taken; names.nameTwice(nullptr, &taken, nullptr)) {
        out.cancel();
        alertNameTwice(taken, files);
        return ended(ComputersExportEnd::ComputersFileFailed);
    }
    QString error;
    if (!out.commit(&error)) {
        exportcommon::alertCannotCreate(target, error);
        return ended(ComputersExportEnd::ComputersFileFailed);
    }
    if (!DORURExportGroups)
        return ended(ComputersExportEnd::Finished);

    // Stop is not looked at from here on: the groups file is written whole or not at all.
    const kit::FolderItem groups = exportusers::groups::groupsFileTarget();
    bool refused = false;
    if (!writeGroupsFile(groups, &error, &refused)) {
        if (!refused)
            exportcommon::alertCannotCreate(groups, error);
        return ended(ComputersExportEnd::GroupsFileFailed, true);
    }
    return ended(ComputersExportEnd::Finished);
}

void ExportComputerLists(const ComputersExportLink& link)
{
    EscapeEthernetAddresses();
    fim = kit::FolderItem();
    const QString path =
        link.askSaveFile ? link.askSaveFile(exportcommon::defaultExportName(ImportedFileName)) : QString();
    if (!path.isEmpty()) {
        fim = kit::FolderItem(path);
        exportcommon::showProgressSheet();
    }
    // A worker of an earlier export that still runs keeps running; it is only forgotten once it has ended.
    kit::startKeptWorker(lastThread);
}

ThreadMOSXSC* lastComputersExportThread()
{
    return lastThread.get();
}

} // namespace Module1

ThreadMOSXSC::ThreadMOSXSC(QObject* parent)
    : ExportWorker(Module1::RunComputersExport, Module1::ComputersExportEnd::Failed,
                   QStringLiteral("The computers export stopped."), parent)
{
}
