/*
 * Writes the script into a freshly made folder of its own under the temporary folder, and later
 * deletes both. write() records the new file's device and inode, which intact() compares with
 * whatever stands at the path when the script is about to run. remove() runs at the start of
 * write() and in the destructor, so one object keeps at most one script.
 */
#include "tools/distributor/DistScriptFile.h"

#include "kit/Places.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace distributortool {

namespace {

const char* const ScriptName = "Kavrelund Distribution Script";

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

DistScriptFile::~DistScriptFile()
{
    remove();
}

DistScriptFile::Result DistScriptFile::write(const QByteArray& script)
{
    remove();
    const QString temporary = kit::places::temporaryFolder();
    // Set ahead of the checks so that a failure message has a path to name.
    m_path = temporary + QLatin1Char('/') + QLatin1String(ScriptName);
    if (temporary.isEmpty() || !kit::places::ensureTemporaryFolder())
        return Result::NoFolder;

    QByteArray folder = QFile::encodeName(temporary + QStringLiteral("/distribution-XXXXXX"));
    if (!::mkdtemp(folder.data())) {
        m_error = errno;
        return Result::NotCreated;
    }
    m_folder = QFile::decodeName(folder);
    m_path = m_folder + QLatin1Char('/') + QLatin1String(ScriptName);

    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno;
        return Result::NotCreated;
    }
    struct stat st = {};
    bool written = writeAll(fd, script) && ::fstat(fd, &st) == 0;
    if (!written)
        m_error = errno;
    // The umask does not affect fchmod, so the mode becomes exactly the 0700 that intact()
    // requires.
    bool executable = written && ::fchmod(fd, 0700) == 0;
    if (written && !executable)
        m_error = errno;
    // A delayed write error may surface only here, so it turns even an executable file into
    // NotCreated.
    if (::close(fd) != 0 && written) {
        m_error = errno;
        written = executable = false;
    }
    if (!written)
        return Result::NotCreated;
    if (!executable)
        return Result::NotExecutable;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return Result::Written;
}

bool DistScriptFile::intact() const
{
    struct stat st = {};
    if (m_path.isEmpty() || ::lstat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700 &&
           st.st_dev == m_device && st.st_ino == m_inode;
}

void DistScriptFile::remove()
{
    // m_folder is set only after mkdtemp succeeds, so an earlier failure or a repeated call
    // deletes nothing.
    if (m_folder.isEmpty())
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::rmdir(QFile::encodeName(m_folder).constData());
    m_folder.clear();
}

} // namespace distributortool
