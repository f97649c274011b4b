#pragma once

#include "kit/AsideFile.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Folders of saved items, one item a file, each file named "<position>-<item name>" (the Distributor's jobs, the
// permission sets).
namespace kit {

// The entries of a folder of saved items that this copy of the program read or wrote. A save removes the entries
// that no longer hold an item, but only those: an item another copy of the program saved into the same folder
// since this one read it is not this copy's to remove. Folders are told apart by their absolute, clean path.
class OwnEntries
{
public:
    // The folder was read: these are its entries as this copy found them (what was there before is forgotten).
    static void read(const QString& folder, const QStringList& entries);
    // This copy wrote the entry.
    static void wrote(const QString& folder, const QString& entry);
    // The entry is gone.
    static void removed(const QString& folder, const QString& entry);
    static bool contains(const QString& folder, const QString& entry);
};

} // namespace kit

namespace kit {

// Saving a folder of saved items as a whole: a save killed at any moment leaves, for the next read, exactly the items
// before it or exactly those after it, never some of each (a job read twice, a removed set back).
//
// Each new file is written aside and synced first (stage); nothing in the folder has changed yet, and a kill leaves
// only files aside, which no reader takes for items and the next save removes. commit() then writes a journal into
// the folder, in one rename, naming every file aside with the name it takes and every entry that goes: from that
// moment the save counts as made. The renames and removals follow, and the journal is removed last. A save killed
// after the journal was written is finished by the next reader or writer of the folder (finishSetSave), which does
// what the journal says again; each of its steps may be done twice. A folder without a journal is read as it stands,
// as every earlier version wrote it.
//
// Only the entries named are removed, one by one: files and links, and empty folders where the caller asks; never
// anything inside a folder.
class SetSave
{
public:
    // atLink: what a link at an item's name is to the save.
    explicit SetSave(const QString& folder, AsideFile::AtLink atLink = AsideFile::AtLink::Follow);
    ~SetSave();
    SetSave(const SetSave&) = delete;
    SetSave& operator=(const SetSave&) = delete;

    // Writes bytes aside as the next content of the folder's entry name. False, with the system's reason in *error,
    // when the file cannot be written, or when name cannot be a file name (empty, ".", "..", a "/" or a NUL in it);
    // the folder is unchanged then.
    bool stage(const QString& name, const QByteArray& bytes, QString* error);
    // The entry name goes with the save, when it is a file or a link then (or, with emptyFolder, an empty folder).
    void remove(const QString& name, bool emptyFolder = false);
    // Puts every staged file in place and removes the entries named, as one step. False, with the reason, when the
    // journal cannot be written: then nothing changed.
    bool commit(QString* error);
    // Drops what was staged; the folder stays as it was.
    void cancel();

    // For the tests of a killed save: called with 1, 2, ... after each step that changes the disk (each file
    // staged, the journal, each rename and removal, the journal's removal); null by default.
    static void setStepHook(void (*hook)(int step));

private:
    QString m_folder;
    QByteArray m_folderPath;
    AsideFile::AtLink m_atLink;
    std::vector<std::unique_ptr<AsideFile>> m_files;
    QList<std::pair<QByteArray, bool>> m_removals; // name, an empty folder goes too
};

// Finishes a save of folder that was killed after its journal was written; does nothing when there is none. Readers
// of a folder of saved items call it before they list the folder, writers before they save into it.
void finishSetSave(const QString& folder);

} // namespace kit
