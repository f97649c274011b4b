#pragma once

#include "kit/AsideFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Saving a folder of saved items (the Distributor's jobs, the permission sets) as a whole: a save killed at any
// moment, or one whose step fails, leaves for the next read exactly the items before it or exactly those after it,
// never some of each (a job read twice, a removed set back).
//
// Every step is taken on names of the folder's own entries, relative to the folder held open (openat, renameat,
// unlinkat), never through a path: nothing a save or its finishing does reaches outside the folder.
//
// Each new file is written aside and synced first (stage); nothing in the folder has changed yet, and a kill leaves
// only files aside, which no reader takes for items and a later save removes. commit() then writes a journal into
// the folder, in one rename, naming every file aside with the entry it replaces and every entry that goes, and for
// each old entry the name it is moved aside to: from that moment the save counts as made. The steps follow (each old
// entry moved aside, each new file renamed into place), the journal is removed, and the old entries moved aside go
// last. A step that fails (a rename in a folder with the sticky bit) is no success: the save is undone at once, the
// old entries moved back, and it fails naming the entry and the system's reason. A save killed after its journal was
// written, or whose undoing failed too, is finished (or undone) by the next reader or writer of the folder.
//
// A journal is carried out only when it is this account's own or root's, and every file aside it names is this
// account's, root's or the owner's of the entry it replaces: anything else (a journal another account planted, a file
// swapped in) is set aside under another name, named in an alert, and the folder is read as it stands.
namespace kit {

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
};

// The alert that tells the user of an unfinished save that was not simply finished (Undone, SetAside, Pending) in
// folder: false for None and Finished.
bool unfinishedSaveAlert(const UnfinishedSave& unfinished, const QString& folder, QString* message,
                         QString* explanation);

// One entry of a folder of saved items as a reader takes it: its name and its whole content.
struct SavedEntry
{
    QString name; // decoded as a file name (kit/FileName.h), so that it gives back its bytes
    QByteArray content;
};

// The entries of folder for a reader, in the order of their names' bytes. A save left unfinished is finished first
// (*unfinished, when given, says how); files aside, the journal and anything but a regular file (a link to one is
// read) are left out, and so is a file larger than any this program writes.
QList<SavedEntry> readSavedEntries(const QString& folder, UnfinishedSave* unfinished = nullptr);

class SetSave
{
public:
    // Opens folder and finishes or sets aside a save left unfinished in it (unfinished()).
    explicit SetSave(const QString& folder);
    ~SetSave();
    SetSave(const SetSave&) = delete;
    SetSave& operator=(const SetSave&) = delete;

    const UnfinishedSave& unfinished() const { return m_unfinished; }
    // The longest entry name, in bytes, the folder's file system takes.
    qsizetype longestName() const;

    // Writes bytes aside as the next content of the folder's entry name; a link at the name is replaced, never
    // written through. False, with the system's reason in *error, when the file cannot be written, when name cannot
    // be a file name (empty, ".", "..", a "/" or a NUL in it), or when an earlier save in the folder is still to be
    // finished; the folder is unchanged then.
    bool stage(const QString& name, const QByteArray& bytes, QString* error);
    // The entry name goes with the save, when it is a file or a link then (never a folder).
    void remove(const QString& name);
    // Puts every staged file in place and removes the entries named, as one step. False when the journal cannot be
    // written or a step fails: *error names the entry and the system's reason ("001-Lab: Operation not permitted"),
    // and the folder holds what it held before (or, when even the undoing failed, the journal that the next reader
    // or writer finishes or undoes).
    bool commit(QString* error);
    // Drops what was staged; the folder stays as it was.
    void cancel();

    // For the tests of a killed save: called with 1, 2, ... after each step that changes the disk (each file
    // staged, the journal, each rename and removal, the journal's removal, each old entry removed at the end, and
    // the steps of an undoing); null by default.
    static void setStepHook(void (*hook)(int step));

private:
    int m_folderFd = -1;
    int m_openError = 0;
    QByteArray m_folderPath;
    UnfinishedSave m_unfinished;
    std::vector<std::unique_ptr<AsideFile>> m_files;
    QList<QByteArray> m_removals;
};

} // namespace kit
