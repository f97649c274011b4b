#include "accounts/Module1.h"
#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "tools/mover/EntryTransfer.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/Pairing.h"
#include "tools/mover/ThreadM.h"

#include <QSet>

#include <cstring>

// The work of one pair: finding the two subfolders, leaving out the excluded names, transferring, verifying and
// writing the pair's block of the report.

using namespace movertool;

namespace {

// Where a subfolder lookup ended.
struct Subfolder
{
    enum State {
        Found,
        Missing, // not there (the source side), which passes the pair over without a word
        Link,    // a link in place of a folder, never followed
        Outside, // a level such as "..", which names no folder of the home folder
        Unmade,  // a missing destination level that could not be made (error says why)
    };
    State state = Missing;
    Path path;
    int error = 0;
};

// A level that names no folder of its own: there is nothing such a text can safely mean.
bool unusableLevel(const QString& level)
{
    return level == QLatin1String(".") || level == QLatin1String("..");
}

// The subfolder of a home folder, level by level, never through a link: a link at any level (the home folder
// itself included) stops the walk, so a link put in place of a folder cannot send the transfer elsewhere. On the
// destination side (create) a missing level is created; one that cannot be created leaves the subfolder missing,
// and a file in the way means that it cannot be formed at all, which ends the run.
Subfolder walkSubfolder(FileSystem& fs, const Path& home, const QStringList& levels, bool create)
{
    Subfolder s{Subfolder::Missing, home};
    const Entry top = fs.stat(home);
    if (top.kind == Entry::Link)
        return {Subfolder::Link, home};
    if (top.kind != Entry::Folder) {
        if (create && top.kind != Entry::None)
            throw RunFailure("a destination home item is not a folder");
        return s;
    }
    for (const QString& level : levels) {
        if (unusableLevel(level))
            return {Subfolder::Outside, s.path};
        s.path = childPath(s.path, kit::encodeFileName(level));
        const Entry e = fs.stat(s.path);
        if (e.kind == Entry::Link)
            return {Subfolder::Link, s.path};
        if (e.kind == Entry::Folder)
            continue;
        if (!create)
            return {Subfolder::Missing, s.path};
        if (e.kind != Entry::None)
            throw RunFailure("a destination subfolder cannot be formed");
        kit::YieldToNextThread();
        if (const int e = fs.makeFolder(s.path, 0777))
            return {Subfolder::Unmade, s.path, e};
    }
    s.state = Subfolder::Found;
    return s;
}

QStringList levelsOf(const QString& text)
{
    return text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Why a pair whose subfolders were not both found is passed over; empty when it passes over without a word (no
// source subfolder, as a pupil without one has).
QString passedOverReason(const Subfolder& source, const Subfolder& dest)
{
    for (const Subfolder* s : {&source, &dest}) {
        if (s->state == Subfolder::Outside)
            return leadsOutside();
    }
    if (source.state == Subfolder::Link)
        return isLink(pathText(source.path));
    if (source.state != Subfolder::Found)
        return QString();
    if (dest.state == Subfolder::Unmade)
        return notMade(errorText(dest.error));
    return QString();
}

// A subfolder as the pane names it: the home folder and the subfolder text.
QString namedSubfolder(const Path& home, const QStringList& levels)
{
    return pathText(levels.isEmpty() ? home : childPath(home, kit::encodeFileName(levels.join(QLatin1Char('/')))));
}

} // namespace

bool ThreadM::CopyAnything(TreeCopy& copy, const Path& item, const Path& target, bool join)
{
    if (!join)
        return copy.copyNew(item, target);
    const std::int64_t failuresBefore = copy.tally.failures;
    copy.merge(item, target);
    return copy.tally.failures == failuresBefore && !copy.tally.stopped;
}

void ThreadM::ExtractPathAdditions()
{
    fsa = levelsOf(sfolder);
    fda = levelsOf(dfolder);
}

void ThreadM::passOver(const Path& sourceHome, const Path& destHome, const QString& reason)
{
    reppassed.append(passedOverEntry(namedSubfolder(sourceHome, fsa), namedSubfolder(destHome, fda), reason));
}

void ThreadM::mv(const Path& sourceHome, const Path& destHome)
{
    FileSystem& files = fs();
    // The folders of this pair are checked from here on; what an earlier pair opened below the roots counts no more.
    // The roots, opened and checked once in the run, stay open.
    files.forgetFoldersBelow({m_sourceRoot, m_destRoot});
    const Subfolder source = walkSubfolder(files, sourceHome, fsa, false);
    const Subfolder dest = walkSubfolder(files, destHome, fda, true);
    if (source.state != Subfolder::Found || (dest.state != Subfolder::Found && dest.state != Subfolder::Link)) {
        checkRoots();
        const QString reason = passedOverReason(source, dest);
        if (!reason.isEmpty())
            passOver(sourceHome, destHome, reason);
        return;
    }

    const QString destText = pathText(dest.path);
    QString& out = MoverModule::Details;
    out += blockOpening(pathText(source.path), destText);

    int error = 0;
    QList<QByteArray> entries;
    QSet<QString> excluded;
    for (const QString& name : MoverModule::FolderExcArray) {
        if (!name.isEmpty()) // no entry has an empty name
            excluded.insert(nameKey(name));
    }
    bool leftovers = false; // what an ended transfer of this pair left in the source subfolder
    for (const QByteArray& name : files.list(source.path, &error)) {
        if (name.startsWith('.') && stagingName(name))
            leftovers = true;
        else if (excluded.isEmpty() || !excluded.contains(nameKey(kit::decodeFileName(name))))
            entries.append(name);
        kit::YieldToNextThread();
    }

    // A link in place of the destination subfolder is never written through.
    if (dest.state == Subfolder::Link || !files.writable(dest.path)) {
        out += notWriteable();
        repwriteable.append(destText);
        out += blockClosing();
        return;
    }

    const bool move = cmMenu == 1;
    out += transferring(move);
    Tally tally;
    if (!entries.isEmpty() || leftovers) {
        EntryTransfer transfer(
            files, [this] { return stopRequested(); }, source.path, dest.path, move, ReplacePopup == 1, VerifyCheckBox);
        transfer.run(entries);
        tally = transfer.tally();
    }
    if (error)
        tally.fail(error, source.path);
    if (tally.failures > 0) {
        out += transferFailed(move, tally.failures, tally.reason());
        reptransfer.append(transferFailureEntry(destText, tally.reason()));
    }
    // A folder swapped while the transfer worked in it was left alone: the pair is never reported as done.
    QList<Path> swapped = files.swappedFolders();
    if (!swapped.isEmpty() && tally.failures == 0)
        out += QStringLiteral("Failed: ") + wasSwapped(pathText(swapped.first())) + QStringLiteral(". ");
    QString leftOut;
    for (const Path& socket : tally.leftOut)
        leftOut += CR() + socketLeftOut(pathText(socket));
    if (tally.stopped) {
        // The rest of the pair waits for another run; what was transferred is complete.
        m_stopSeen = true;
        for (const Path& folder : swapped)
            passOver(sourceHome, destHome, wasSwapped(pathText(folder)));
        out += leftOut + blockClosing();
        return;
    }

    if (VerifyCheckBox) {
        out += verifying();
        QString r;
        if (move) {
            int unread = 0;
            Path where;
            if (mFileAdditions::getFileCount(source.path, files, &unread, &where) >= 1)
                r = moveCountsDiffer();
            else if (unread)
                r = listingFailed(pathText(where), errorText(unread));
            else
                r = successful();
        } else {
            r = Module1::VerifyFolders(source.path, dest.path, files);
        }
        // Counts that match say nothing about a pair whose transfer failed (an old item kept for a full disk).
        swapped = files.swappedFolders();
        if (r == successful() && (tally.failures > 0 || !swapped.isEmpty()))
            r = transferIncomplete();
        if (r != successful())
            repverify.append(verifyFailureEntry(pathText(baseName(source.path)), destText));
        out += r;
    }
    for (const Path& folder : swapped)
        passOver(sourceHome, destHome, wasSwapped(pathText(folder)));
    out += leftOut + blockClosing();
}

namespace mFileAdditions {

std::int64_t getFileCount(const Path& folder, FileSystem& fs, int* error, Path* where)
{
    return countVisibleFiles(fs, folder, error, where);
}

} // namespace mFileAdditions

namespace Module1 {

QString VerifyFolders(const Path& source, const Path& destination, FileSystem& fs)
{
    int sourceError = 0, destError = 0;
    movertool::Path sourceWhere, destWhere;
    const std::int64_t s = mFileAdditions::getFileCount(source, fs, &sourceError, &sourceWhere);
    const std::int64_t d = mFileAdditions::getFileCount(destination, fs, &destError, &destWhere);
    if (sourceError || destError) {
        const int error = sourceError ? sourceError : destError;
        return movertool::listingFailed(movertool::pathText(sourceError ? sourceWhere : destWhere),
                                        movertool::errorText(error));
    }
    return s == d ? movertool::successful() : movertool::copyCountsDiffer(d, s);
}

} // namespace Module1
