#include "kit/SetSaveJournal.h"

#include "kit/AsideFile.h"
#include "kit/FileName.h"

#include <QRandomGenerator>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A journal that is not to be carried out: another account's, one that names a file that is not the one the save
// wrote, or one whose files have not the owners the save gave them. It is set aside, and what it stood for is taken
// back only as far as its own writer could have taken it back.
namespace kit::setsave {

namespace {

// The owner a file the journal's writer put aside must have, when the journal says: the one it names, which only root
// can have given a file of another account's (a save by anyone else makes its files its own). -1 when it does not say.
qint64 ownerGiven(const Put& put, uid_t writer)
{
    if (put.owner < 0)
        return -1;
    return writer == 0 || uid_t(put.owner) == writer ? put.owner : qint64(writer);
}

// Whether a file the journal names is its writer's, as the writer left it: the owner the journal gave it, or (where
// the journal does not say) the writer's own.
bool writersFile(const struct stat& info, const Put& put, uid_t writer)
{
    const qint64 given = ownerGiven(put, writer);
    return given >= 0 ? qint64(info.st_uid) == given : info.st_uid == writer;
}

// A name for an item's file that a save not carried out had put in place, kept beside the items, where readers pass
// it over and no save removes it.
QByteArray keptName(const QByteArray& name)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, '0');
    for (char& c : suffix)
        c = digits[QRandomGenerator::global()->bounded(int(sizeof digits) - 1)];
    qsizetype n = std::min<qsizetype>(150, name.size());
    while (n > 0 && n < name.size() && (uchar(name.at(n)) & 0xC0) == 0x80)
        --n;
    return '.' + name.left(n) + ".not-carried-out." + suffix + ".aside";
}

} // namespace

// Whether the account running may take the entry for its own: its own, root's, or (for a file that replaces an old
// entry) the old entry's owner's, as a save keeps the owner of what it replaces.
bool ownedAsItMayBe(uid_t owner, uid_t oldOwner)
{
    return owner == ::geteuid() || owner == 0 || owner == oldOwner;
}

QString anotherAccount(uid_t owner)
{
    return QStringLiteral("it belongs to another account (user ID %1)").arg(owner);
}

// Moves the journal out of the way under a name readers pass over and no save removes, for the administrator to
// look at; it is not carried out.
UnfinishedSave setAside(int folderFd, const QByteArray& name, const QString& reason)
{
    UnfinishedSave result = outcome(UnfinishedSave::Outcome::SetAside, name, reason);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 20; ++attempt) {
        QByteArray suffix(8, '0');
        for (char& c : suffix)
            c = digits[QRandomGenerator::global()->bounded(int(sizeof digits) - 1)];
        const QByteArray kept = ".saved-set.not-carried-out." + suffix + ".aside";
        if (entry(folderFd, kept))
            continue;
        if (::renameat(folderFd, SetSaveJournalName, folderFd, kept.constData()) == 0) {
            ::fsync(folderFd);
            result.keptAs = decodeFileName(kept);
        }
        break;
    }
    return result;
}

// Why a journal of this account's own is still not to be carried out ("" when it is): a file it would put in place
// that is not the one the save wrote.
QString notToCarryOut(int folderFd, const Journal& journal, uid_t writer)
{
    // Every file aside it would put in place is the file the save wrote, and this account's to put there: with the
    // owner the save gave it, where the journal says, whoever owns the entries around it now.
    for (const Put& put : journal.puts) {
        const auto staged = entry(folderFd, put.staged);
        if (!staged)
            continue;
        const auto old = entry(folderFd, put.target) ? entry(folderFd, put.target) : entry(folderFd, put.backup);
        const uid_t oldOwner = old ? old->st_uid : uid_t(-1);
        if (ownerGiven(put, writer) >= 0 ? !writersFile(*staged, put, writer)
                                         : !ownedAsItMayBe(staged->st_uid, oldOwner))
            return QStringLiteral("“%1”, which it names, belongs to another account (user ID %2)")
                .arg(shownFileName(put.staged))
                .arg(staged->st_uid);
        if (!S_ISREG(staged->st_mode) || staged->st_nlink != 1 ||
            (put.inode != 0 && quint64(staged->st_ino) != put.inode))
            return QStringLiteral("“%1”, which it names, is not the file Kavrelund wrote")
                .arg(shownFileName(put.staged));
    }
    return QString();
}

// A save that is not carried out, taken back only as far as its writer (the journal's owner) could have taken it back
// alone, so that it gives that account nothing it could not do itself: the writer's own files that it had put in
// place (the very files it names) are moved out of the items' way, and the old entries it had moved aside come back
// under their names where those are free. Nothing is removed. Once all of that is done the journal is set aside;
// where a step cannot be taken (another account's file in a folder with the sticky bit), the journal stays, and
// readers are shown the items before the save (*view).
UnfinishedSave takeBack(int folderFd, const Journal& journal, uid_t writer, const QString& why, View* view)
{
    UnfinishedSave result = outcome(UnfinishedSave::Outcome::SetAside, SetSaveJournalName, why);
    View before;
    bool whole = true;
    const auto restore = [&](const QByteArray& name, const QByteArray& backup) {
        if (backup.isEmpty() || entry(folderFd, name) || !entry(folderFd, backup))
            return;
        if (::renameat2(folderFd, backup.constData(), folderFd, name.constData(), RENAME_NOREPLACE) != 0) {
            whole = false;
            before.insert(name, backup);
        }
    };
    for (const Put& put : journal.puts) {
        const auto target = entry(folderFd, put.target);
        if (target && put.inode != 0 && quint64(target->st_ino) == put.inode && S_ISREG(target->st_mode) &&
            writersFile(*target, put, writer)) {
            const QByteArray kept = keptName(put.target);
            if (::renameat2(folderFd, put.target.constData(), folderFd, kept.constData(), RENAME_NOREPLACE) != 0) {
                whole = false;
                result.passedOver.append({decodeFileName(put.target), QString()});
                before.insert(put.target, entry(folderFd, put.backup) ? put.backup : QByteArray());
                continue;
            }
            result.passedOver.append({decodeFileName(put.target), decodeFileName(kept)});
        }
        restore(put.target, put.backup);
    }
    for (const Removal& removal : journal.removals)
        restore(removal.name, removal.backup);
    ::fsync(folderFd);
    if (!whole) {
        if (view)
            *view = before;
        return result;
    }
    const UnfinishedSave setAsideJournal = setAside(folderFd, SetSaveJournalName, why);
    result.keptAs = setAsideJournal.keptAs;
    return result;
}

} // namespace kit::setsave
