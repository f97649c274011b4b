#include "accounts/Module1.h"
#include "kit/FileName.h"
#include "rootwalk/Steps.h"
#include "tools/mover/EntryTransfer.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/PairPool.h"
#include "tools/mover/Pairing.h"
#include "tools/mover/ThreadM.h"

#include <QSet>

#include <algorithm>
#include <utility>

#include <cstring>

#include <unistd.h>

// The work of one pair: finding the two subfolders, leaving out the excluded names, transferring, verifying and
// writing the pair's block of the report.

using namespace movertool;

namespace {

// Where a subfolder lookup ended, and the subfolder itself, open, when it was found.
struct Subfolder
{
    enum State {
        Found,
        Missing,  // not there (the source side), which passes the pair over without a word
        Link,     // a link in place of a folder, never followed
        Outside,  // a level such as "..", which names no folder of the home folder
        Unmade,   // a missing destination level that could not be made (error says why)
        Unopened, // a folder on the way that is there but could not be opened: path names it, error says why (too
                  // many open files, an I/O error, no permission); it fails the pair
    };
    State state = Missing;
    Path path;
    int error = 0;
    rootwalk::Fd fd;
};

// A level that names no folder of its own: there is nothing such a text can safely mean.
bool unusableLevel(const QByteArray& level)
{
    return level == "." || level == "..";
}

// The subfolder of a home folder, level by level from the open folder that holds the home (a root the run holds),
// each level opened from the one before and never through a link: a link at any level (the home folder itself
// included) stops the walk, so a link put in place of a folder cannot send the transfer elsewhere. On the
// destination side (create) a missing level is made and opened, checked to be the folder made; one that cannot be
// made leaves the subfolder missing, and a file in the way means that it cannot be formed at all, which ends the run.
// Only a level that is not there is missing: any other failure to open one (holderError, when the folder that holds
// the home could not be opened itself) leaves the subfolder unopened, never taken for absent.
// A level made belongs to the folder it is made in, as that folder's owner and group have it (the pupil's home or his
// Documents), given through the descriptor it was made by: one of root's own would be a folder in the pupil's home
// that he cannot write into.
Subfolder walkSubfolder(FileSystem& fs, int holder, int holderError, const Path& home, const QList<QByteArray>& levels,
                        bool create)
{
    Subfolder s;
    s.path = home;
    int fd = -1;
    // Where every level stands already, the subfolder is opened in one step; anything else is found level by level.
    if (holder >= 0 && std::none_of(levels.begin(), levels.end(), unusableLevel)) {
        QByteArray relative = baseName(home);
        Path path = home;
        for (const QByteArray& level : levels) {
            relative += '/' + level;
            path = childPath(path, level);
        }
        if (fs.openFolderBelow(holder, relative, path, &fd) == 0) {
            s.state = Subfolder::Found;
            s.path = path;
            s.fd.reset(fd);
            return s;
        }
    }
    if (holder < 0 && holderError != ENOENT) {
        s.state = Subfolder::Unopened;
        s.path = parentPath(home);
        s.error = holderError;
        return s;
    }
    int e = holder < 0 ? ENOENT : fs.openFolderIn(holder, home, &fd);
    if (e == ELOOP) {
        s.state = Subfolder::Link;
        return s;
    }
    if (e) {
        if (create && e == ENOTDIR)
            throw RunFailure("a destination home item is not a folder");
        if (e != ENOENT && e != ENOTDIR) {
            s.state = Subfolder::Unopened;
            s.error = e;
        }
        return s;
    }
    s.fd.reset(fd);
    for (const QByteArray& level : levels) {
        if (unusableLevel(level)) {
            s.state = Subfolder::Outside;
            return s;
        }
        s.path = childPath(s.path, level);
        e = fs.openFolderIn(s.fd.get(), s.path, &fd);
        if (e == 0) {
            s.fd.reset(fd);
            continue;
        }
        s.state = e == ELOOP ? Subfolder::Link : Subfolder::Missing;
        if (e != ELOOP && e != ENOENT && e != ENOTDIR) {
            s.state = Subfolder::Unopened;
            s.error = e;
            return s;
        }
        if (e == ELOOP || !create)
            return s;
        if (e == ENOTDIR)
            throw RunFailure("a destination subfolder cannot be formed");
        yieldPoint();
        Entry made;
        if (e == ENOENT)
            e = fs.makeFolderIn(s.fd.get(), s.path, 0777, &fd, &made);
        if (e == 0) {
            const Entry holder = fs.statOpen(s.fd.get(), parentPath(s.path));
            Entry like = made;
            like.uid = holder.uid;
            like.gid = holder.gid;
            e = holder.exists() ? fs.setAttributes(fd, s.path, like) : holder.error;
            if (e)
                ::close(fd);
        }
        if (e) {
            s.state = Subfolder::Unmade;
            s.error = e;
            return s;
        }
        s.fd.reset(fd);
    }
    s.state = Subfolder::Found;
    return s;
}

QStringList levelsOf(const QString& text)
{
    return text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Why a pair whose subfolders were not both found is passed over; empty when it passes over without a word (no
// source subfolder, as a pupil without one has). A subfolder that could not be opened is no pass-over: it fails the
// pair (see ThreadM::mv), and is never taken for one that is not there.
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
    m_sourceLevels.clear();
    m_destLevels.clear();
    for (const QString& level : fsa)
        m_sourceLevels.append(kit::encodeFileName(level));
    for (const QString& level : fda)
        m_destLevels.append(kit::encodeFileName(level));
}

void ThreadM::passOver(PairWork& work, const Path& sourceHome, const Path& destHome, const QString& reason) const
{
    work.record.passed.append(passedOverEntry(namedSubfolder(sourceHome, fsa), namedSubfolder(destHome, fda), reason));
}

void ThreadM::failUnopened(PairWork& work, const Path& sourceHome, const Path& destHome, const Path& folder,
                           int error) const
{
    const QString destText = namedSubfolder(destHome, fda);
    const QString why = notOpened(pathText(folder), errorText(error));
    work.record.report +=
        blockOpening(namedSubfolder(sourceHome, fsa), destText) + QStringLiteral("Failed: ") + why + blockClosing();
    work.record.transfer.append(transferFailureEntry(destText, why));
}

void ThreadM::mv(const Path& sourceHome, const Path& destHome)
{
    PairRecord record;
    const QSet<QString> excluded = excludedNames();
    PairWork work{fs(), [this] { return stopRequested(); }, record, excluded};
    transferPair(work, sourceHome, destHome);
    takeUp(record);
}

QSet<QString> ThreadM::excludedNames()
{
    QSet<QString> excluded;
    for (const QString& name : std::as_const(MoverModule::FolderExcArray)) {
        if (!name.isEmpty()) // no entry has an empty name
            excluded.insert(nameKey(name));
    }
    return excluded;
}

void ThreadM::takeUp(PairRecord& record)
{
    MoverModule::Details += record.report;
    repwriteable += record.writeable;
    reptransfer += record.transfer;
    repverify += record.verify;
    reppassed += record.passed;
    m_stopSeen = m_stopSeen || record.stopSeen;
}

void ThreadM::transferPair(PairWork& work, const Path& sourceHome, const Path& destHome) const
{
    FileSystem& files = work.fs;
    // The folders of this pair are checked from here on; what an earlier pair opened below the roots counts no more.
    // The roots, opened and checked once in the run, stay open.
    files.forgetFoldersBelow({m_sourceRoot, m_destRoot});
    // The homes are reached from the roots the run holds open (a pair transferred on its own opens its two).
    const auto holder = [&](const Path& home, const rootwalk::Fd& root, const Path& rootPath, rootwalk::Fd* own,
                            int* error) {
        *error = 0;
        if (root.valid() && parentPath(home) == rootPath)
            return root.get();
        int fd = -1;
        *error = files.openFolder(parentPath(home), &fd);
        if (*error == 0)
            own->reset(fd);
        return own->get();
    };
    rootwalk::Fd ownSource, ownDest;
    int sourceHolderError = 0, destHolderError = 0;
    const int sourceHolder = holder(sourceHome, m_sourceRootFd, m_sourceRoot, &ownSource, &sourceHolderError);
    const Subfolder source = walkSubfolder(files, sourceHolder, sourceHolderError, sourceHome, m_sourceLevels, false);
    if (source.state == Subfolder::Unopened) {
        checkRoots(files);
        failUnopened(work, sourceHome, destHome, source.path, source.error);
        return;
    }
    const int destHolder = holder(destHome, m_destRootFd, m_destRoot, &ownDest, &destHolderError);
    const Subfolder dest = walkSubfolder(files, destHolder, destHolderError, destHome, m_destLevels, true);
    if (dest.state == Subfolder::Unopened) {
        checkRoots(files);
        failUnopened(work, sourceHome, destHome, dest.path, dest.error);
        return;
    }
    if (source.state != Subfolder::Found || (dest.state != Subfolder::Found && dest.state != Subfolder::Link)) {
        checkRoots(files);
        const QString reason = passedOverReason(source, dest);
        if (!reason.isEmpty())
            passOver(work, sourceHome, destHome, reason);
        return;
    }

    const QString destText = pathText(dest.path);
    QString& out = work.record.report;
    out += blockOpening(pathText(source.path), destText);

    int error = 0;
    QList<QByteArray> entries;
    const QSet<QString>& excluded = work.excluded;
    bool leftovers = false; // what an ended transfer of this pair left in the source subfolder
    for (const QByteArray& name : files.listIn(source.fd.get(), source.path, &error)) {
        if (name.startsWith('.') && stagingName(name))
            leftovers = true;
        else if (excluded.isEmpty() || !excluded.contains(nameKey(kit::decodeFileName(name))))
            entries.append(name);
        yieldPoint();
    }
    // A source subfolder that could not be listed whole is not transferred in part: what the listing missed would
    // stay behind unsaid, and a move would take the rest away from it.
    if (error) {
        const QString why = notRead(pathText(source.path), errorText(error));
        out += QStringLiteral("Failed: ") + why + blockClosing();
        work.record.transfer.append(transferFailureEntry(destText, why));
        return;
    }

    // A link in place of the destination subfolder is never written through.
    if (dest.state == Subfolder::Link || !files.writableIn(dest.fd.get(), dest.path)) {
        out += notWriteable();
        work.record.writeable.append(destText);
        out += blockClosing();
        return;
    }

    if (work.onlyWithoutEntries && (!entries.isEmpty() || leftovers)) {
        work.handOver = true;
        return;
    }
    const bool move = cmMenu == 1;
    out += transferring(move);
    Tally tally;
    if (!entries.isEmpty() || leftovers) {
        EntryTransfer transfer(files, work.stop, source.path, dest.path, move, ReplacePopup == 1, VerifyCheckBox);
        transfer.run(entries);
        tally = transfer.tally();
    }
    if (tally.failures > 0) {
        out += transferFailed(move, tally.failures, tally.reason());
        work.record.transfer.append(transferFailureEntry(destText, tally.reason()));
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
        work.record.stopSeen = true;
        for (const Path& folder : swapped)
            passOver(work, sourceHome, destHome, wasSwapped(pathText(folder)));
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
        // Counts that match say nothing about a pair whose transfer failed (an old item kept for a full disk); and
        // where an entry was swapped, what the counts say is the swap's doing, which the pair names instead.
        swapped = files.swappedFolders();
        if ((r == successful() && tally.failures > 0) || !swapped.isEmpty())
            r = transferIncomplete();
        if (r != successful())
            work.record.verify.append(verifyFailureEntry(pathText(baseName(source.path)), destText));
        out += r;
    }
    for (const Path& folder : swapped)
        passOver(work, sourceHome, destHome, wasSwapped(pathText(folder)));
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
