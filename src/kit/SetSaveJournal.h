#pragma once

#include "kit/SetSave.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

#include <sys/stat.h>

// The journal of a save of a folder of saved items (SetSave) and the steps it stands for: what commit() writes and
// carries out, and what the next reader or writer finishes, undoes or sets aside.
namespace kit::setsave {

// A file aside that takes the place of the entry target; the old entry (when there was one) is moved aside to
// backup first, so that the step can be undone. inode tells the new file apart from any other at the target's name.
struct Put
{
    QByteArray staged;
    QByteArray target;
    QByteArray backup; // "" when the target had no old entry (or, in a journal of the first form, none is kept)
    quint64 inode = 0; // 0 in a journal of the first form
    // The owner the save gave the file (the old entry's, when it keeps it): a reader carries the journal out only while
    // the file still has it. -1 in journals that do not say (the first form, and the second before it said).
    qint64 owner = -1;
};

// An entry that goes: moved aside to backup, which is removed once the save is made.
struct Removal
{
    QByteArray name;
    QByteArray backup; // "" in a journal of the first form, whose removals were plain
};

struct Journal
{
    bool undo = false;    // a step failed: the save is being undone
    bool undoable = true; // a journal of the first form keeps nothing aside, so it can only be finished
    QList<Put> puts;
    QList<Removal> removals;

    QByteArray text() const;
};

// While a journal stays (Pending), where a reader finds an entry's content: the entry to read in its place, or ""
// to pass it over.
using View = QHash<QByteArray, QByteArray>;

// What the save and its readers share: the folder at an encoded path opened, a folder's path as an absolute encoded
// one, whether an entry is a link root or this account made, and the names a folder lists ("." and ".." left out).
int openFolder(const QByteArray& path);
QByteArray absolutePathOf(const QString& folder);
bool isOwnLink(const struct stat& info);
QList<QByteArray> entryNames(int folderFd);

// The entries a reader takes, without taking the folder's lock (the caller holds it): see readSavedEntries.
QList<SavedEntry> readItems(int folderFd, const QByteArray& path, UnfinishedSave* unfinished,
                            QList<PassedOverEntry>* passedOver);

// The entry's lstat(), or nothing when there is none.
std::optional<struct stat> entry(int folderFd, const QByteArray& name);
UnfinishedSave outcome(UnfinishedSave::Outcome kind, const QByteArray& name = {}, const QString& reason = {});

// A journal not to carry out (SetSaveForeign.cpp). Whether the account running may take a file for its own, and
// the reason given for another account's file.
bool ownedAsItMayBe(uid_t owner, uid_t oldOwner);
QString anotherAccount(uid_t owner);
// Moves the journal at name out of the way, kept for the administrator and never carried out.
UnfinishedSave setAside(int folderFd, const QByteArray& name, const QString& reason);
// Why a journal of this account's own (or root's), written by writer, is still not to be carried out ("" when it is).
QString notToCarryOut(int folderFd, const Journal& journal, uid_t writer);
// Takes back a journal not carried out as far as its writer could have, then sets it aside.
UnfinishedSave takeBack(int folderFd, const Journal& journal, uid_t writer, const QString& why, View* view);

// What this copy of the program read of the folder at the absolute, encoded path, or saved there, last: each entry's
// name (decoded as a file name) and content. Empty for a folder this copy has not read.
QHash<QString, QByteArray> seenIn(const QByteArray& path);
void setSeenIn(const QByteArray& path, QHash<QString, QByteArray> entries);

void setStepHook(void (*hook)(int step));
void stepDone();

// Carries out a journal already on the disk: forward, and when a step fails, undone. Outcome Finished, Undone or
// Pending (with *view filled, when given, for the readers).
UnfinishedSave complete(int folderFd, Journal journal, View* view);

// Finishes, undoes or sets aside the journal left in the folder (held open; folderPath its absolute, encoded path,
// which journals of the first form named their files by).
UnfinishedSave finish(int folderFd, const QByteArray& folderPath, View* view);

} // namespace kit::setsave
