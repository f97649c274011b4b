#pragma once

#include "tools/mover/TreeCopy.h"

#include <QHash>
#include <QSet>

#include <utility>

// Moving or copying the entries of one source subfolder into one destination subfolder, so that no file is lost
// whatever fails or stops the work part way:
//   - a source entry is removed only after its copy is complete and matches it, and the copy's device has been
//     told to write it out (a move across devices); a move on one device is a single rename;
//   - an existing destination item is never overwritten in "Add": a file or link of that name stays, a folder is
//     joined by a copy and refused by a move;
//   - in "Replace" a copy is made complete beside its place first and then swapped with the old item in one
//     step; a move on one device renames the old item aside for the moment of its own rename. Only then are the
//     old item and its same-named variants (ignoring case) deleted. A process killed at any moment leaves every
//     source file at its source or under its final name. Deleting never follows a link, and never touches the
//     source subfolder, its ancestors or an entry being transferred;
//   - an entry that holds the destination subfolder is not transferred (it would go into itself);
//   - a moved entry is removed only once its copy has been checked against it (its bytes too when verifying), and
//     none of its files changed while they were copied; it first goes, whole and in one rename, into a hidden
//     staging folder of the source subfolder, so that a removal cut short never leaves part of it under its name;
//   - what an ended process left (".kavrelund-<process>-<n>.part" items) is cleared before the entries: in the
//     destination subfolder it is a copy not yet in place or an old item already replaced, and goes; in the source
//     subfolder it is an entry whose removal had begun, and each of its files goes only when the destination holds
//     the same bytes under the same name.
namespace movertool {

using Identity = std::pair<std::uint64_t, std::uint64_t>; // device and inode

class EntryTransfer
{
public:
    EntryTransfer(FileSystem& fs, std::function<bool()> stopRequested, const Path& sourceFolder, const Path& destFolder,
                  bool move, bool replace, bool verify = false);
    ~EntryTransfer();
    EntryTransfer(const EntryTransfer&) = delete;
    EntryTransfer& operator=(const EntryTransfer&) = delete;

    // Clears what ended transfers of this pair left, then transfers the entries, in order; stops between two
    // entries, or between two files of one, on the stop request. entries are names inside the source subfolder.
    void run(const QList<QByteArray>& entries);

    const Tally& tally() const { return m_copy.tally; }

private:
    void recover();
    // The staging item of process pid is no longer in use.
    bool ended(std::int64_t pid);
    // Removes what stays of kept (a file, link or folder of a staging folder of the source subfolder) wherever copy
    // holds the same; true when none of kept stays. from is the path kept had in the source subfolder.
    bool removeCopied(const Path& kept, const Path& copy, const Path& from);
    // Removes a moved entry whose copy is complete and written out.
    void removeSource(const Path& entry, const QByteArray& name);
    void transfer(const QByteArray& name, const Identity& id);
    // Removes a copy made beside its place that did not take it, unless it was found swapped.
    void dropStage(const Path& stage);
    void copyReplacing(const Path& entry, const QByteArray& name);
    void moveReplacing(const Path& entry, const QByteArray& name);
    void moveAdding(const Path& entry, const QByteArray& name);
    // Copies the entry beside its destination, checks the copy, puts it in place and removes the source.
    void moveAcross(const Path& entry, const QByteArray& name);
    // Gives from (a complete new item beside its place when staged, else the source entry itself) the entry's
    // name in the destination subfolder, replacing the item there in "Replace"; 0 or the errno.
    int putInPlace(const Path& from, const QByteArray& name, bool staged);
    int swapThroughAside(const Path& from, const Path& target);
    // Deletes an old item, or notes the failure under the name it had.
    void drop(const Path& old, const Path& shownAs);
    // After the entry took its place: deletes the other items of its name ignoring case.
    void dropVariants(const QByteArray& name);
    bool replaceable(const QByteArray& name);

    FileSystem& m_fs;
    TreeCopy m_copy;
    Path m_source;
    Path m_dest;
    bool m_move;
    bool m_replace;
    bool m_verify;
    QSet<Identity> m_protected;                    // never deleted: the source subfolder, its ancestors, the entries
    QSet<Identity> m_destAncestry;                 // the destination subfolder and its ancestors
    QHash<QString, QList<QByteArray>> m_destNames; // names in the destination subfolder by their key
    QSet<QByteArray> m_placed;                     // names this transfer put in the destination subfolder
};

// The identities of a folder and of every folder above it.
QSet<Identity> ancestry(FileSystem& fs, const Path& folder);

} // namespace movertool
