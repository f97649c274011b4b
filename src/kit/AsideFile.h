#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Writing a file aside and putting it in place of the old one whole: the one way every part of the program
// saves a file.
//
// The new text goes to a file created beside the target (a hidden name in the same folder), every byte written
// with its result checked, then flushed to the disk; only when all of that succeeded is the file renamed over
// the target. So a full disk, a quota, a device error or a kill at any moment leaves the old file byte for byte
// as it was, and the failure comes back with the system's own reason ("No space left on device").
//
// What the old file had stays with the new one: its permission bits, its owner and its group (root saving into a
// user's folder leaves the file the user's). Only a file the saving user may write is replaced. A colleague's file
// shared through its group (0664, in a folder the group may write) cannot be given its owner back by anyone but
// root: it keeps its group and its permission bits and becomes the saving user's, so that both go on saving it
// through the group, and the save stays whole (written aside, renamed) rather than written into the old file. Where
// not even the group can be kept, the save fails and the old file stays.
//
// A link at the target's name is followed when the saving user or root made it (the rule the kernel's protected
// links apply): the file it names is replaced, in its own folder, and the link stays. A link anyone else made is
// replaced, never written through, so root cannot be led by a user's link into a file the user may not write.
//
// The file aside is named ".<target>.kav-<host>-<process>-<8 characters>.aside". A save killed before its rename
// leaves one behind; the next save into that folder removes those of ended processes, and readers of a folder of
// saved items skip every such name (isAsideFileName).
namespace kit {

class AsideFile
{
public:
    // Keeps the old file's permission bits, or gives a new file 0666 less the umask.
    static constexpr int KeepMode = -1;

    explicit AsideFile(const QString& path);
    // The entry name (one name, no "/") of a folder the caller holds open: every step is taken relative to that
    // descriptor (which is duplicated), never through a path looked up again, and a link at the name is replaced by
    // the new file, never followed (for a folder of saved items, whose entries are the program's own files).
    AsideFile(int folderFd, const QByteArray& name);
    ~AsideFile();
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    // Creates the file aside; mode is the new file's permission bits (KeepMode: see there).
    bool open(int mode = KeepMode);
    // For a file of a folder held open that takes over from another entry of that folder (a saved item under a new
    // number): the new file keeps that entry's owner, group and permission bits, as it would keep its own old
    // file's. Set before open(); an entry that is no regular file gives nothing, and the old file at the name counts.
    void keepAttributesOf(const QByteArray& entry) { m_origin = entry; }
    // Each returns false once any write has failed; the reason stays in errorString().
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes and syncs what was written and renames it over the target; on any failure the file aside is
    // removed and the old file stays.
    bool commit();
    // Removes the file aside; the old file stays.
    void cancel();

    // Who makes a staged file's content reach the disk: stage() itself (fsync), or the caller, which stages many files
    // and then syncs their file system once (syncfs) before any of them counts.
    enum class Sync { Now, ByCaller };
    // commit() in two steps, for files that are put in place together: stage() does everything but the rename (the
    // new content is whole and, with Sync::Now, on the disk under the aside name, which the file keeps until place()
    // or cancel()), place() renames it over the target. place() leaves syncing the folder to the caller
    // (syncFolderOf). The file's own descriptor is closed once it is staged.
    bool stage(Sync sync = Sync::Now);
    bool place();
    bool isStaged() const { return m_staged; }
    // The staged file's name in its folder, and its inode number.
    QByteArray stagedName() const { return m_asideName; }
    quint64 stagedInode() const { return m_inode; }
    // The staged file is the caller's from now on: it keeps its aside name, and this object no longer removes it
    // (a caller that puts several files in place itself).
    void keepStaged();
    // The encoded path of the file the rename replaces.
    QByteArray targetPath() const { return m_target; }

    bool isOpen() const { return m_fd >= 0; }
    QString fileName() const { return m_path; }
    // The system's reason for the first failure ("No space left on device"), "" while all went well.
    QString errorString() const { return m_error; }

private:
    bool flushBuffer();
    bool fail(int error);
    void closeFolder();

    QString m_path;
    QByteArray m_target;    // the file the rename replaces, encoded: the path, or what the saving user's links name
    QByteArray m_name;      // the target's name in its folder
    QByteArray m_asideName; // the aside file's name in the same folder
    QByteArray m_origin;    // the entry whose owner, group and mode the new file keeps ("" for the target's own)
    QByteArray m_buffer;
    QString m_error;
    int m_folderFd = -1; // the folder of the target, held open from open() on
    bool m_folderGiven = false;
    int m_fd = -1;
    quint64 m_inode = 0;
    bool m_staged = false;
};

// The same file as a write-only device, for writers that write to a QIODevice. A failed write sets the device's
// error string to the system's reason.
class AsideDevice : public QIODevice
{
public:
    explicit AsideDevice(const QString& path) : m_file(path) {}
    ~AsideDevice() override;

    // Creates the file aside and opens the device for writing.
    bool open(int mode = AsideFile::KeepMode);
    // Puts the file in place (see AsideFile::commit) and closes the device.
    bool commit();
    void cancel();
    QString fileName() const { return m_file.fileName(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    using QIODevice::open;
    AsideFile m_file;
};

// Makes a rename in the folder of the encoded path reach the disk.
void syncFolderOf(const QByteArray& path);

// Whether name (a folder entry's name alone) is a file written aside: a save still running, or what a killed save
// left. Both the present form and the one earlier versions wrote (".<target>.<8 characters>.aside") are matched.
bool isAsideFileName(const QString& name);
bool isAsideFileName(const QByteArray& name);

// The file by which a folder of saved items is saved as a whole (SetSave): while it is there, the files aside it
// names are a save that is still to be put in place. Its name has the form earlier versions skip as a file aside.
inline constexpr char SetSaveJournalName[] = ".saved-set.complete.aside";

// Removes from folder the files aside of processes of this machine that have ended (never this process's, nor a
// running one's), without following links; returns how many were removed. A folder that holds a SetSave journal is
// left alone: its files aside are the save the journal puts in place.
int removeEndedAsideFiles(const QString& folder);
// The same in a folder held open.
int removeEndedAsideFiles(int folderFd);

// A new name for a file aside of the entry name, in the form above, naming this machine and process.
QByteArray asideFileName(const QByteArray& name);

// This machine's name as hidden file names carry it: letters, digits, "." and "_" only (anything else becomes "_"),
// at most 64 of them.
QString fileHostPart();

// An alert's explanation of a failed save with the reason after it: "explanation (reason)", or the explanation
// alone when there is no reason.
QString withReason(const QString& explanation, const QString& reason);

// Writes bytes as the whole new content of path through an AsideFile. On failure, error (when given) receives
// the system's reason alone, for the caller to put into its own message.
bool writeFileAside(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    int mode = AsideFile::KeepMode);

} // namespace kit
