#pragma once

#include "kit/AsideFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Saving a folder of saved items (the Distributor's jobs, the permission sets) as a whole: a save killed at any
// moment, or one whose step fails, leaves for the next read exactly the items before it or exactly those after it,
// never some of each (a job read twice, a removed set back).
//
// Every step is taken on names of the folder's own entries, relative to the folder held open (openat, renameat,
// unlinkat), never through a path: nothing a save or its finishing does reaches outside the folder.
//
// Each new file is written aside first (stage) and closed; nothing in the folder has changed yet, and a kill leaves
// only files aside, which no reader takes for items and a later save removes. commit() makes them all reach the disk
// in one sync of their file system, then writes a journal into
// the folder, in one rename, naming every file aside with the entry it replaces and every entry that goes, and for
// each old entry the name it is moved aside to: from that moment the save counts as made. The steps follow (each old
// entry moved aside, each new file renamed into place), the journal is removed, and the old entries moved aside go
// last. A step that fails (a rename in a folder with the sticky bit) is no success: the save is undone at once, the
// old entries moved back, and it fails naming the entry and the system's reason. A save killed after its journal was
// written, or whose undoing failed too, is finished (or undone) by the next reader or writer of the folder.
//
// A journal is carried out only when it is this account's own or root's, and every file aside it names is the file
// the save wrote, with the owner the journal says the save gave it (root's save of another account's items gives each
// file back to its account; anyone else's save makes its files its own), whoever owns the entries around it now
// (journals of earlier versions, which do not say, take this account's, root's or the replaced entry's owner's).
// Anything else (a journal another account planted, a file swapped in, a second name of a journal) is set aside
// under another name and named in an alert. What it stood for
// is then taken back only as far as its own writer could have taken it back: the files of the writer's that it had
// put in place are moved out of the items' way (kept beside it, never removed), and the old entries it had moved
// aside come back under their names where those are free. So readers find the items before that save, never some
// of both, and a later save does not find them twice.
//
// A link at an item's name is read only when root or the account running made it; anyone else's is passed over and
// named, and a save neither replaces nor removes it.
namespace kit {

class HeldFolder;
class SavedItemsLock;

// What became of a save an earlier run left unfinished in a folder of saved items.
struct UnfinishedSave
{
    enum class Outcome {
        None,     // there was none
        Finished, // it was finished: the items it saved are the folder's
        Undone,   // a step of it failed and it was undone: the items before it are the folder's
        SetAside, // not this account's to carry out: nothing was done, and its journal was kept under keptAs
        Pending,  // it could be neither finished nor undone: it stays, and readers read the items as if it was done
    };
    Outcome outcome = Outcome::None;
    QString entry;  // the entry it concerns: the journal, a file it names, or the entry a step failed on
    QString keptAs; // SetAside: the journal's new name ("" when it could not be moved)
    QString reason; // why, in the system's words where it has them
    // SetAside: the items it had put in place, each "name" and what it was moved to ("" where it stays, passed
    // over by the readers while the journal stays in place).
    QList<std::pair<QString, QString>> passedOver;
};

// An entry of a folder of saved items that a reader did not read, and why.
struct PassedOverEntry
{
    QString name;
    QString reason;
};

// The alert that tells the user of an unfinished save that was not simply finished (Undone, SetAside, Pending) in
// folder: false for None and Finished.
bool unfinishedSaveAlert(const UnfinishedSave& unfinished, const QString& folder, QString* message,
                         QString* explanation);
// The one alert of a read of folder: the unfinished save's, with the entries passed over named after it; false when
// there is nothing to tell.
bool savedItemsAlert(const UnfinishedSave& unfinished, const QList<PassedOverEntry>& passedOver, const QString& folder,
                     QString* message, QString* explanation);

// One entry of a folder of saved items as a reader takes it: its name and its whole content.
struct SavedEntry
{
    QString name; // decoded as a file name (kit/FileName.h), so that it gives back its bytes
    QByteArray content;
};

// The entries of folder for a reader, in the order of their names' bytes, read under the folder's lock
// (kit::SavedItemsLock), so that a save another copy makes meanwhile is read whole or not at all. A save left
// unfinished is finished first
// (*unfinished, when given, says how); files aside, the journal and anything but a regular file are left out. A link
// to one is read when root or the account running made it; another account's link, and a file larger than any this
// program writes, are passed over and named in *passedOver (when given). What is read is what this copy's next save
// of the folder is made against (see SetSave).
QList<SavedEntry> readSavedEntries(const HeldFolder& folder, UnfinishedSave* unfinished = nullptr,
                                   QList<PassedOverEntry>* passedOver = nullptr);
// The same for the folder at path, opened by it.
QList<SavedEntry> readSavedEntries(const QString& folder, UnfinishedSave* unfinished = nullptr,
                                   QList<PassedOverEntry>* passedOver = nullptr);

// A save holds the folder's lock (kit::SavedItemsLock) from its start to its end: another copy of the program whose
// folder is this one through a link neither reads it half saved nor saves over it meanwhile.
//
// Such a copy may have saved since this one read the folder, so a save is made against what this copy read (or saved)
// there last, which the program keeps for each folder by its path for as long as it runs: it replaces and removes
// only this copy's entries (placeOf, removeTheRest), and everything another copy saved since stays, for the next read
// to show (heldByAnother). An item this copy read and left as it was, which another copy has moved, changed or
// removed since, is that copy's to keep where it put it: a writer leaves it there, so no list is read with an item
// twice, whichever copy saved last.
class SetSave
{
public:
    // Opens folder, takes its lock and finishes or sets aside a save left unfinished in it (unfinished()).
    explicit SetSave(const QString& folder);
    // The same in a folder held open.
    explicit SetSave(const HeldFolder& folder);
    ~SetSave();
    SetSave(const SetSave&) = delete;
    SetSave& operator=(const SetSave&) = delete;

    const UnfinishedSave& unfinished() const { return m_unfinished; }
    // The longest entry name, in bytes, the folder's file system takes.
    qsizetype longestName() const;

    // Writes bytes aside as the next content of the folder's entry name; a link root or this account made at the
    // name is replaced, never written through. The new file keeps the owner, group and mode of the old one at its
    // name, or of the entry takesOver (the item's file under its old number) when that is a regular file. False, with
    // the reason in *error, when the file cannot be written, when name cannot be a file name (empty, ".", "..", a "/"
    // or a NUL in it), when another account's link is at the name, or when an earlier save in the folder is still to
    // be finished; the folder is unchanged then.
    bool stage(const QString& name, const QByteArray& bytes, QString* error, const QString& takesOver = QString());
    // Whether the entry name is an item a reader reads as it stands: a regular file, or a link root or this account
    // made. A writer leaves such an entry alone for an item it would write unchanged under the same name.
    bool holds(const QString& name) const;
    // The names of the folder's entries as it lists them now (decoded as file names), the files aside left out.
    QStringList entryNames() const;
    // The entries a reader would read now (see readSavedEntries), under this save's lock: what the folder holds,
    // whoever saved it.
    QList<SavedEntry> items() const;
    // The entry name goes with the save, when it is a file or a link then (never a folder).
    void remove(const QString& name);
    // Puts every staged file in place and removes the entries named, as one step. False when the journal cannot be
    // written or a step fails: *error names the entry and the system's reason ("001-Lab: Operation not permitted"),
    // and the folder holds what it held before (or, when even the undoing failed, the journal that the next reader
    // or writer finishes or undoes).
    bool commit(QString* error);
    // Drops what was staged; the folder stays as it was.
    void cancel();

    // Where the item this copy read from its entry readFrom (or last saved there) is now: readFrom, while it holds what
    // this copy read there; the entry another copy has moved it to since (under another number, its content as it
    // was); "" when another copy has changed or removed it since, or this copy never read it.
    QString placeOf(const QString& readFrom) const;
    // Whether the entry name holds what another copy saved since this copy read the folder (an entry this copy never
    // read, or one changed since): no save of this copy replaces or removes it.
    bool heldByAnother(const QString& name) const;
    // What the entry name holds now, as a reader reads it ("" for nothing).
    QByteArray content(const QString& name) const;
    // A name for an item whose name ("<number>-<rest>") another copy's entry holds: the same with a number past
    // above and past every number in the folder and in this save, so that it takes no other entry's place.
    QString freeName(const QString& name, int above);
    // The entry name holds one of this copy's items as it stands: the save leaves it as it is, and it is among this
    // copy's entries afterwards. A writer keeps such entries before it stages any file, and writes no file at a name
    // kept (isKept) or held by another copy.
    void keep(const QString& name);
    bool isKept(const QString& name) const { return m_kept.contains(name); }
    // Every entry of this copy's (where each entry it read or saved is now) that this save neither writes nor keeps
    // goes with the save, when isItem says its content is an item: a file of any other kind stays.
    void removeTheRest(const std::function<bool(const QByteArray&)>& isItem);

    // For the tests of a killed save: called with 1, 2, ... after each step that changes the disk (each file
    // staged, the journal, each rename and removal, the journal's removal, each old entry removed at the end, and
    // the steps of an undoing); null by default.
    static void setStepHook(void (*hook)(int step));

private:
    void begin();
    // What the folder holds now and which of it is this copy's, worked out once, at the first question.
    void compare() const;
    QHash<QString, QByteArray> entriesAfter() const;
    // A journal is in the folder still (an earlier save to finish, or one not this account's): *error says which.
    bool journalInTheWay(QString* error) const;

    int m_folderFd = -1;
    std::unique_ptr<SavedItemsLock> m_lock;
    int m_openError = 0;
    QString m_openReason; // why a folder held was not open (a link refused), when there is more to say than errno
    QByteArray m_folderPath;
    UnfinishedSave m_unfinished;
    // A file written aside for the save: closed once written, so that a save of any number of files holds a few
    // descriptors only; the save removes it when it is dropped.
    struct Staged
    {
        QByteArray aside;  // its name in the folder
        QByteArray target; // the entry it takes the place of
        quint64 inode = 0;
        QByteArray bytes; // what it holds, for this copy's record of the folder
    };
    std::vector<Staged> m_staged;
    QList<QByteArray> m_removals;
    // compare(): the folder's items now, by name; where each entry this copy read or saved is now; the entries that
    // are those places; the highest number in front of a name there.
    mutable bool m_compared = false;
    mutable QHash<QString, QByteArray> m_present;
    mutable QHash<QString, QString> m_places;
    mutable QSet<QString> m_own;
    mutable qint64 m_highest = 0;
    QHash<QString, QByteArray> m_kept; // keep(): entries left as they stand, with their content
};

} // namespace kit
