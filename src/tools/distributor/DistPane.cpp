/*
 * Holds the decisions behind the Distributor pane's controls, worked out from the job list and the
 * texts the pane passes in. A job's index in the list is its row number, so the list and the rows
 * have to change together. State 4 means idle, and the captions, the busy markers, removing,
 * moving and script building all depend on it. The loops over rows yield to other threads, so they
 * test the list's size again on each pass.
 */
#include "tools/distributor/DistPane.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "tools/distributor/DistFolders.h"

#include <QFileInfo>

namespace distributortool {

bool AreAnyThreadsRunning(const Jobs& jobs, int rowCount)
{
    for (int row = 0; row < rowCount && row < jobs.size(); ++row) {
        if (jobs.at(row)->state != 4)
            return true;
        kit::YieldToNextThread();
    }
    return false;
}

std::shared_ptr<DistributionObj> newJob(const QString& base, int rowCountWithNewRow)
{
    // The number is a row count and not a unique one: after a row has been removed, a new job can
    // get a name that is already in the list.
    auto job = std::make_shared<DistributionObj>();
    job->dName = base + QLatin1Char(' ') + QString::number(rowCountWithNewRow);
    return job;
}

bool canRemoveRow(const Jobs& jobs, int row)
{
    return jobs.size() >= 2 && row >= 0 && row < jobs.size() && jobs.at(row)->state == 4;
}

int rowAfterRemoval(int removedRow)
{
    // Removing row 3 selects row 2; removing row 0 selects the row that has moved up into its
    // place.
    return removedRow > 0 ? removedRow - 1 : 0;
}

bool moveJob(Jobs& jobs, int from, int to)
{
    // The running check yields, so from is compared with the list's size only after it.
    if (AreAnyThreadsRunning(jobs, int(jobs.size())) || from < 0 || from >= jobs.size())
        return false;
    const std::shared_ptr<DistributionObj> job = jobs.takeAt(from);
    // The index counts in the list without the job: moving A in A, B, C from 0 to 2 leaves B, C
    // and gives B, C, A. An index past the end puts the job last.
    jobs.insert(qBound(0, to, int(jobs.size())), job);
    return true;
}

QStringList cpPopupItems()
{
    return {QStringLiteral("-a (same as -pPR)"), QStringLiteral("-p (preserve attributes)"), QStringLiteral("-P"),
            QStringLiteral("-R"), QStringLiteral("-X (no EAs or resource forks) ")};
}

QString cpPopupOption(int index)
{
    // Has to keep the order of cpPopupItems(), since the index of the chosen item picks the option
    // here.
    static const QStringList options = {QStringLiteral("-a"), QStringLiteral("-p"), QStringLiteral("-P"),
                                        QStringLiteral("-R"), QStringLiteral("-X")};
    return index >= 0 && index < options.size() ? options.at(index) : QString();
}

QStringList subfolderPresets()
{
    return {QStringLiteral("/"),
            QStringLiteral("/Applications/"),
            QStringLiteral("/Desktop/"),
            QStringLiteral("/Documents/"),
            QStringLiteral("/Library/"),
            QStringLiteral("/Library/Application Support/"),
            QStringLiteral("/Library/Caches/"),
            QStringLiteral("/Library/Cookies/"),
            QStringLiteral("/Library/Fonts/"),
            QStringLiteral("/Library/iTunes/"),
            QStringLiteral("/Library/Mail/"),
            QStringLiteral("/Library/Mail Downloads/"),
            QStringLiteral("/Library/Safari/"),
            QStringLiteral("/Library/Widgets/"),
            QStringLiteral("/Movies/"),
            QStringLiteral("/Music/"),
            QStringLiteral("/Pictures/"),
            QStringLiteral("/Public/"),
            QStringLiteral("/Sites/")};
}

bool canStart(const DistributionObj& job)
{
    return job.sourceFolder.isValid() && job.destinationFolder.isValid();
}

QString startCaption(const DistributionObj& job)
{
    if (job.state == 4)
        return QStringLiteral("Start");
    // The flag is read for a busy job only, so one still set on an idle job does not change
    // "Start".
    return job.canceling ? QStringLiteral("Canceling") : QStringLiteral("Cancel");
}

void pressStartButton(const QString& caption, const std::shared_ptr<DistributionObj>& job, int row,
                      const std::function<void(const QString&)>& setCaption, const DistLink& link)
{
    if (!job)
        return;
    if (kit::Same(caption, QStringLiteral("Start"))) {
        // Leaves without touching the caption, so the button still reads "Start".
        if (!canStart(*job))
            return;
        // The run holds the job for as long as it lasts, whatever becomes of its row meanwhile.
        const std::shared_ptr<DistributionObj> running = job;
        // The row and the caption are set first, because Run() returns only when the run is over.
        // Nothing here sets the caption back to "Start" afterwards.
        running->myIndex = row;
        setCaption(QStringLiteral("Cancel"));
        running->Run(link);
    } else if (kit::Same(caption, QStringLiteral("Cancel"))) {
        setCaption(QStringLiteral("Canceling"));
        // Only a request: the job's state stays as it is here. The caption "Canceling" matches
        // neither branch, so pressing again does nothing.
        job->canceling = true;
    }
}

QString busyMarker(const DistributionObj& job)
{
    return job.state == 4 ? QString() : QStringLiteral("\u2022");
}

std::optional<QString> markerCellUpdate(const DistributionObj& job, const QString& cellText)
{
    // An idle row whose cell still holds text goes on and gets the empty text, which clears the
    // marker of a run that has ended.
    if (job.state == 4 && cellText.isEmpty())
        return std::nullopt;
    return busyMarker(job);
}

QList<QPair<int, QString>> markerUpdates(const Jobs& jobs, const QStringList& markers)
{
    QList<QPair<int, QString>> updates;
    for (int row = 0; row < markers.size() && row < jobs.size(); ++row) {
        const std::optional<QString> text = markerCellUpdate(*jobs.at(row), markers.at(row));
        // For an idle, a running and an idle job with the cells "•", "•" and "", only row 0 is
        // listed, with an empty text; row 1 already shows its marker and row 2 gives nothing.
        if (text && *text != markers.at(row))
            updates.append({row, *text});
        kit::YieldToNextThread();
    }
    return updates;
}

kit::FolderItem destinationForDrop(const kit::FolderItem& item)
{
    const kit::FolderItem real = item.resolved();
    // The parent is asked of the item as dropped and not of its target, so a link to a file stands
    // for the folder that holds the link.
    return real.isValid() && real.isFolder() ? real : chosenDestination(item.parent());
}

QString shellScriptFileName(const QString& dName)
{
    QString name = dName;
    // Blanks go before the loop puts new ones in, so those stay: "A B", a tab and "C" become "AB
    // C.sh".
    name.remove(QLatin1Char(' '));
    // A name taken from a dropped folder may hold tabs and line breaks, which have no place in a proposed file name.
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return name + QStringLiteral(".sh");
}

bool scriptForSaving(DistributionObj& job, QString* script, QString* message)
{
    if (job.state != 4) {
        DistributionObj scratch = job;
        // Marked idle so that the inner call takes the path below instead of copying again.
        scratch.state = 4;
        const bool ok = scriptForSaving(scratch, script, message);
        // The script text is the one thing carried back to the running job, even when the build on
        // the copy gave false.
        job.shscript = scratch.shscript;
        return ok;
    }
    if (!job.BuildScript()) {
        *message = QStringLiteral("Canceled");
        return false;
    }
    // Looked at after the build; on this way out the caller's script is left unwritten, though
    // job.shscript may have changed.
    if (job.l.isEmpty()) {
        *message = QStringLiteral("No destination folders found");
        return false;
    }
    *script = job.shscript;
    return true;
}

QString lineBreakRefusal(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return QString();
    return QStringLiteral("A line break cannot be part of this text.");
}

bool saveShellScript(const QString& path, const QString& script)
{
    QString reason;
    // The reason is filled in on failure and shown in the alert, after the folder's absolute path.
    if (kit::writeFileAside(path, script.toUtf8(), &reason))
        return true;
    Module1::Alert(QStringLiteral("Unable to create the file."),
                   QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                       QFileInfo(path).absolutePath() + QStringLiteral(" (") + reason + QStringLiteral(")"),
                   0, false);
    return false;
}

} // namespace distributortool
