#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// How the directory tools touch the file system on behalf of a caller they cannot trust: files are read only when
// they are regular files of a bounded size, and the folders they make are private. A folder that exists already
// is never re-permissioned, whoever owns it.
namespace ds {

// The largest import file dsimport reads. A school's users export stays far below it; reading it whole still
// leaves the memory of a small server for the node and the checks.
inline constexpr qint64 MaxImportFileSize = qint64(1) << 30;
// Settings files and other small files of the data folder.
inline constexpr qint64 MaxSettingsFileSize = qint64(1) << 20;

enum class ReadStatus {
    Read,
    Missing,    // nothing of that name (or a parent is not a folder)
    CannotOpen, // it exists but cannot be opened (permissions)
    NotRegular, // a folder, a device such as /dev/zero, a pipe or a socket
    TooLarge,   // larger than the limit
    ReadFailed,
};

// Reads a regular file whole, refusing anything larger than limit bytes (-1: no limit). The file is opened
// without waiting, so a pipe without a writer is refused at once rather than read for ever. The message says
// what is wrong without naming the path; the caller names it where it is known to be one.
ReadStatus readRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error);

// The limit as a message gives it ("1024 MB").
QString sizeText(qint64 bytes);

// Makes a folder and its missing parents, each one readable by its owner only (0700). Folders that exist keep
// their permissions. False, with a message, when a part of the path is not a folder or cannot be made. Like every
// message here, it does not name the path.
bool makePrivatePath(const QString& path, QString* error);

enum class NewFolder { Created, Exists, Failed };

// Makes the folder, missing parents included, with files in it that fill writes into the staging folder it is
// given: the staging folder lies beside the folder and is put in its place whole, so that no other process ever
// sees the folder without its files. Exists when a folder or file of that name is there already (it is left as
// it is, and so is anything another run made at the same moment).
NewFolder createFolderWith(const QString& folder,
                           const std::function<bool(const QString& staging, QString* error)>& fill, QString* error);

// Writes a new file readable by its owner only; false when it exists or cannot be written.
bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace ds
