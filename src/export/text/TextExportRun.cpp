#include "export/text/TextExportRun.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "export/common/ExportFormat.h"
#include "export/common/UnheldCharacters.h"
#include "export/text/DirectoryHeader.h"
#include "export/text/RecordPlan.h"
#include "export/text/TextSettings.h"
#include "kit/TextStream.h"

#include <QIODevice>

#include <memory>
#include <utility>

namespace textexport {

namespace {

// Records are collected into blocks of about this many characters before they are written.
constexpr qsizetype BlockSize = 1 << 16;

QString cannotCreate()
{
    return QStringLiteral("Unable to create the file.");
}

QString folderOf(const kit::FolderItem& file)
{
    return file.isValid() ? file.parent().posixPath() : QString();
}

RunEnd endWith(RunEnd end)
{
    if (end == RunEnd::Finished)
        Module1::progress.doAReport = true;
    Module1::progress.clse = true;
    return end;
}

RunEnd refuse(RunEnd end, const QString& message, const QString& explanation)
{
    Module1::Alert(message, explanation, 0, false);
    return endWith(end);
}

// What a run checks before it makes a file.
std::optional<RunEnd> refusal()
{
    if (Module1::sor.isEmpty())
        return refuse(RunEnd::NoColumns, QStringLiteral("There is nothing to export."),
                      QStringLiteral("The custom text export has no columns. Choose them in Setup."));
    // A typed header that declares other separators than the set-up writes makes a file that no reader reads as
    // written: it is refused before anything is written.
    const QString disagreement =
        headerDisagreement(singleLineHeader(Module1::DelimitedTextHeader), Module1::TextDelim, effectiveLineEnding());
    if (!disagreement.isEmpty())
        return refuse(RunEnd::Refused, QStringLiteral("The header does not match the set-up."),
                      disagreement + QStringLiteral(" Correct the header in Setup (or build it again from the set-up) "
                                                    "and export again. Nothing was written."));
    QString message;
    QString explanation;
    if (!runUserIdsAllowed(Module1::sor, &message, &explanation))
        return refuse(RunEnd::IdsOutOfRange, message, explanation);
    return std::nullopt;
}

// The account of a record, as an alert names it.
QString accountText(int row, int repeat)
{
    return repeat > 0 ? QStringLiteral("The account of row %1 (repeat %2)").arg(row).arg(repeat)
                      : QStringLiteral("The account of row %1").arg(row);
}

// The records of every user, after the header, into an open stream; the stream is finished by the caller. Under a
// directory-import header a record that holds a character no directory record can hold ends the run (Refused), with
// why in *refusal: the directory's import tool would refuse the whole file.
RunEnd writeRecords(kit::TextOutputStream& out, QString* refusal)
{
    const QString ending = effectiveLineEnding();
    const QString header = singleLineHeader(Module1::DelimitedTextHeader);
    const RecordFormat format = RecordFormat::forHeader(Module1::TextDelim, header);
    const TextRecordPlan plan(Module1::sor, format);
    const int users = Module1::numofusers;
    const int repeats = Module1::urpt;

    Module1::progress.max = users / 10;
    QString block;
    block.reserve(BlockSize + 4096);
    // A header that begins with U+FEFF is written after a byte-order mark, so that readers keep its own.
    if (header.startsWith(QChar(0xFEFF)))
        block += QChar(0xFEFF);
    if (!header.isEmpty())
        block += header + ending;
    Module1::progress.message =
        repeats == 0 ? QStringLiteral("Exporting %1 users as delimited text").arg(users)
                     : QStringLiteral("Exporting %1 X %2 users as delimited text").arg(users).arg(repeats);

    qint64 userId = firstUserId();
    bool fileStart = header.isEmpty(); // the next record begins the file
    for (int row = 1; row <= users; ++row) {
        Module1::pbscaler(row);
        if (Module1::cncld) {
            out.write(block);
            return RunEnd::Cancelled;
        }
        for (int repeat = repeats == 0 ? 0 : 1; repeat <= repeats; ++repeat) {
            const qsizetype start = block.size();
            plan.appendRecord(block, row, repeat, userId, std::exchange(fileStart, false));
            if (format.directory) {
                const exportcommon::UnheldCharacter unheld = exportcommon::unheldCharacter(
                    QStringView(block).sliced(start), format.directory->field, format.directory->escape);
                if (unheld.field >= 0) {
                    *refusal = exportcommon::unheldExplanation(accountText(row, repeat), unheld, header);
                    return RunEnd::Refused;
                }
            }
            block += ending;
            ++userId;
            if (block.size() >= BlockSize) {
                if (!out.write(block))
                    return RunEnd::WriteFailed;
                block.resize(0);
            }
            kit::YieldToNextThread();
        }
        if (repeats != 0)
            kit::YieldToNextThread();
    }
    return out.write(block) ? RunEnd::Finished : RunEnd::WriteFailed;
}

// Writes the records into the stream and finishes it, reporting a failure against the folder named and a refusal
// with what it leaves of the files (the target's).
RunEnd finishRun(kit::TextOutputStream& out, const QString& folder, const QList<kit::FolderItem>& files)
{
    QString refusal;
    const RunEnd end = writeRecords(out, &refusal);
    // A stopped run writes nothing: the earlier file stays as it was.
    if (end == RunEnd::Cancelled) {
        out.cancel();
        Module1::ThreadCancelled = true;
        return endWith(end);
    }
    if (end == RunEnd::Refused) {
        out.cancel();
        return refuse(end, QStringLiteral("The file was not written."),
                      refusal + QLatin1Char(' ') + exportcommon::unwrittenNote(files));
    }
    QString error;
    if (end == RunEnd::WriteFailed || !out.commit(&error)) {
        out.cancel();
        if (error.isEmpty())
            error = out.errorString();
        return refuse(RunEnd::WriteFailed, cannotCreate(),
                      QStringLiteral("The file could not be written completely in ") + folder + QStringLiteral(" (") +
                          error + QStringLiteral(")"));
    }
    return endWith(end);
}

// A file whose columns hold a password is its owner's only, as the users file is; any other keeps what an earlier
// file of that name had, or the umask's mode.
int fileMode()
{
    const TextRecordPlan plan(Module1::sor, RecordFormat::forHeader(Module1::TextDelim, QString()));
    return plan.holdsPassword() ? 0600 : kit::TextOutputStream::KeepFileMode;
}

} // namespace

qint64 recordCount()
{
    return qint64(qMax(0, Module1::numofusers)) * qMax(1, Module1::urpt);
}

RunEnd RunTextExport()
{
    const kit::FolderItem target = Module1::fim;
    if (!target.isValid())
        return endWith(RunEnd::NoTarget);
    if (const std::optional<RunEnd> refused = refusal())
        return *refused;
    kit::TextOutputStream out;
    if (!out.open(target.path(), kit::Encoding::UTF8, QString(), nullptr, fileMode())) {
        return refuse(RunEnd::CreateFailed, cannotCreate(),
                      kit::withReason(QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                                          folderOf(target),
                                      out.errorString()));
    }
    const RunEnd end = finishRun(out, folderOf(target), {target});
    if (end == RunEnd::Cancelled)
        exportcommon::alertStoppedUnwritten({target});
    return end;
}

RunEnd RunTextExport(QIODevice* device)
{
    if (const std::optional<RunEnd> refused = refusal())
        return *refused;
    kit::TextOutputStream out;
    out.open(device, kit::Encoding::UTF8, QString());
    return finishRun(out, folderOf(Module1::fim), {});
}

namespace {
std::unique_ptr<ThreadText> lastThread;
}

ThreadText* lastTextExportThread()
{
    return lastThread.get();
}

ThreadText* StartTextExportThread()
{
    return kit::startKeptWorker(lastThread);
}

} // namespace textexport

// Whatever stops the run, the sheet closes and the administrator learns that the file is not complete; the file
// written aside is dropped with the stream.
ThreadText::ThreadText(QObject* parent)
    : ExportWorker([] { return textexport::RunTextExport(); }, textexport::RunEnd::Failed,
                   QStringLiteral("The text export stopped."), parent)
{
}
