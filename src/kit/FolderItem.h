#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace kit {

// The framework's file item: one entry of the file system named by an absolute path. It is a plain value;
// nothing is opened or held, every question is answered from the file system when it is asked.
//
// Links are never followed unless the caller asks for it with resolved(): every question (exists, isFolder,
// length, modificationDate, label) is answered about the entry itself, as lstat() sees it. So a dangling link
// exists, and a link to a folder is a link and not a folder. The one exception is listing (count, item,
// children): a folder is listed through a link at its own path, so that a folder the program or an
// administrator names (a preset folder linked to a shared place) shows what it holds. Its entries are again
// answered as lstat() sees them, so a walk that descends only into entries isFolder() answers never enters a
// link and never leaves the tree it started in; removeTree() and copyTo() never follow a link inside a tree.
//
// Folder order: the entries of a folder are sorted by file name in byte order (the names' bytes on disk compared
// as unsigned bytes, so "B" comes before "a" and "10" before "9"). Linux lists a folder in no particular order;
// this one order makes item(i), children() and every walk over them the same on every run.
//
// Operations that change the file system return false when they fail and leave the reason in lastError() (an
// errno value, 0 after success) and lastErrorMessage().
class FolderItem
{
public:
    // A test seam: when set, the injector is asked before each change with the operation and the path it acts
    // on, and an answer of true makes that change fail as if the system refused it (EACCES). The operations are
    // "create" (folders and files), "remove" (also asked for each entry removeTree() removes), "move", "copy"
    // (asked for each entry copied), "trash", "label" and "codes", and "link" (a finished file given its name, by
    // kit::RunFolder). Pass an empty function to remove the injector.
    using FailureInjector = std::function<bool(const QString& op, const QString& path)>;
    static void setFailureInjector(FailureInjector injector);
    // Whether an injector is set, and its answer for an operation (false when none is set), for the file-system
    // code beside this class that asks it as this class does (kit::RunFolder).
    static bool hasFailureInjector();
    static bool failureInjected(const QString& op, const QString& path);

    FolderItem() = default;
    // A relative path is taken from the current folder; the path is cleaned of "." and ".." lexically. An empty
    // path gives an invalid item.
    FolderItem(const QString& path);

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString posixPath() const { return m_path; }
    // The last component of the path ("" for "/").
    QString name() const;
    // The name without its last ".suffix"; a name whose only dot leads it (".profile") is kept whole.
    QString nameWithoutExtension() const;
    // The folder that holds this item; an invalid item for "/".
    FolderItem parent() const;
    // The entry called name inside this folder (which need not exist).
    FolderItem child(const QString& name) const;
    // The item this path finally names, with every link resolved; an invalid item when it does not exist.
    FolderItem resolved() const;

    bool exists() const;
    bool isFolder() const;
    bool isSymlink() const;
    // The size of a file in bytes (of the link itself for a link); 0 for a folder or a missing item.
    qint64 length() const;
    // The modification time in whole seconds, local time; invalid when the item does not exist.
    QDateTime modificationDate() const;

    // The number of entries in this folder (through a link at this path), "." and ".." left out and hidden
    // entries counted; 0 when this is no folder.
    int count() const;
    // Whether new entries can be made in this folder: it is a folder (through a link too) that the process may
    // write in, as access(W_OK) answers (permissions, access lists and read-only volumes).
    bool isWriteable() const;
    // Entry index (1 to count()) in folder order; an invalid item when index is out of range.
    FolderItem item(int index) const;
    // All entries in folder order.
    QList<FolderItem> children() const;

    // Creates this folder (its parent must exist). An existing folder counts as success.
    bool createAsFolder();
    // Creates this entry as a new file holding data, with the usual permissions (0666 less the umask). Nothing is
    // ever replaced: when an entry of this name exists (a link too, dangling or not) the call fails with EEXIST
    // and leaves it alone. A file that cannot be written whole is removed again, so no part-written file stays.
    bool createFile(const QByteArray& data);
    // Removes a file, a link (not its target) or an empty folder.
    bool remove();
    // Removes this item and, for a folder, everything in it. A link inside the tree is removed as a link; the
    // walk never enters it. It goes on after a failure and removes what it can; the first error is kept.
    bool removeTree();
    // dest is an existing folder (not a link to one): this item moves into it under its own name. Otherwise
    // dest is the new path. An existing target is refused (EEXIST). On success this item names the new place.
    bool moveTo(const FolderItem& dest);
    // Copies this file, link or whole tree to dest, chosen as for moveTo(). Links are copied as links and files
    // keep their permission bits. A folder cannot be copied into itself (EINVAL).
    bool copyTo(const FolderItem& dest);
    // Moves this item to the user's trash.
    bool moveToTrash();

    // The finder label 0 (none) to 7, kept in the extended attribute "user.kavrelund.label" of the entry. 0 when
    // the attribute is absent or the file system keeps no such attributes.
    int finderLabel() const;
    // Sets the label; 0 removes the attribute. Fails for values outside 0 to 7 (EINVAL) and where the file
    // system keeps no user attributes (links, some network volumes).
    bool setFinderLabel(int label);

    // The Mac type and creator codes (four characters each), kept in the extended attributes
    // "user.kavrelund.type" and "user.kavrelund.creator" of the entry; empty when absent.
    QString macType() const;
    QString macCreator() const;
    // Sets both codes; an empty code removes its attribute. Fails where the file system keeps no user attributes.
    bool setMacTypeAndCreator(const QString& type, const QString& creator);
    // The same on the open file fd (a file being made, before it has its name); 0 or an errno value.
    static int setMacTypeAndCreatorOf(int fd, const QString& type, const QString& creator);

    int lastError() const { return m_lastError; }
    QString lastErrorMessage() const { return m_lastErrorMessage; }

    bool operator==(const FolderItem& other) const { return m_path == other.m_path; }

private:
    bool fail(int error);
    bool failMessage(int error, const QString& message);
    // Fails with the reason and, when the failure happened at an entry inside this one, that entry's path.
    bool failAt(int error, const QString& where);
    bool succeed();
    bool refusedByInjector(const QString& op, const QString& path);
    // The path that moveTo() and copyTo() create for dest; false when there is no such path free.
    bool findTarget(const FolderItem& dest, QString* target);

    QString m_path;
    int m_lastError = 0;
    QString m_lastErrorMessage;
};

// The entry names of the open folder dirFd in folder order (see FolderItem), "." and ".." left out, read from its
// first entry; the descriptor stays open. When error is given it receives 0, or the errno of a failure to read
// the folder (the names read until then are returned).
QList<QByteArray> folderEntryNames(int dirFd, int* error = nullptr);

} // namespace kit
