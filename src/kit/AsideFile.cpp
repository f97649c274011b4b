#include "kit/AsideFile.h"

#include "kit/FileName.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// Small writes gather here and go to the file in blocks, so a text written line by line costs no system call a
// line; a block larger than this goes straight through.
constexpr qsizetype AsideBufferSize = qsizetype(1) << 16;

QString asideReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The aside file's name: hidden, in the target's own folder (so the rename stays on one file system), and short
// enough for the folder to take it even when the target's own name is at the limit.
QByteArray asideName(const QByteArray& folder, const QByteArray& name)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, '0');
    for (char& c : suffix)
        c = digits[QRandomGenerator::global()->bounded(int(sizeof digits) - 1)];
    return folder + "/." + name.left(160) + '.' + suffix + ".aside";
}

} // namespace

AsideFile::AsideFile(const QString& path) : m_path(path) {}

AsideFile::~AsideFile()
{
    cancel();
}

bool AsideFile::fail(int error)
{
    if (m_error.isEmpty())
        m_error = asideReason(error);
    return false;
}

bool AsideFile::open(int mode)
{
    cancel();
    m_error.clear();
    const QFileInfo info(m_path);
    const QByteArray target = encodeFileName(info.absoluteFilePath());
    struct stat old = {};
    const bool hadOld = ::lstat(target.constData(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    const QByteArray folder = encodeFileName(info.absolutePath());
    const QByteArray name = encodeFileName(info.fileName());
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_aside = asideName(folder, name);
        // 0666 less the umask, as a file the program creates anew would have.
        m_fd = ::open(m_aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_aside.clear();
        return fail(errno);
    }
    const int bits = mode != KeepMode ? mode : (hadOld && S_ISREG(old.st_mode) ? int(old.st_mode & 07777) : -1);
    if (bits >= 0 && ::fchmod(m_fd, mode_t(bits)) != 0) {
        const int error = errno;
        cancel();
        return fail(error);
    }
    m_buffer.reserve(AsideBufferSize);
    return true;
}

bool AsideFile::flushBuffer()
{
    const bool ok = m_buffer.isEmpty() || write(nullptr, 0);
    m_buffer.clear();
    return ok;
}

bool AsideFile::write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return fail(EBADF);
    if (!m_error.isEmpty())
        return false;
    if (data && m_buffer.size() + size <= AsideBufferSize) {
        m_buffer.append(data, size);
        return true;
    }
    // The buffer goes first, then the new block (data == nullptr: the buffer alone).
    const auto writeAll = [this](const char* bytes, qint64 length) {
        while (length > 0) {
            const ssize_t n = ::write(m_fd, bytes, size_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            if (n == 0)
                return fail(EIO);
            bytes += n;
            length -= n;
        }
        return true;
    };
    const bool ok = writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok && (!data || writeAll(data, size));
}

bool AsideFile::commit()
{
    if (m_fd < 0)
        return fail(EBADF);
    bool ok = m_error.isEmpty() && flushBuffer();
    // A file system may keep a write error until the data reaches the disk (NFS, a quota): both are asked.
    while (ok && ::fsync(m_fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != EROFS) // no sync for this kind of file: nothing waits to be written
            ok = fail(errno);
        break;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && ok && errno != EINTR)
        ok = fail(errno);
    const QFileInfo info(m_path);
    if (ok && ::rename(m_aside.constData(), encodeFileName(info.absoluteFilePath()).constData()) != 0)
        ok = fail(errno);
    if (!ok) {
        ::unlink(m_aside.constData());
    } else {
        // The rename itself reaches the disk with the folder.
        const int dir = ::open(encodeFileName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    m_aside.clear();
    m_buffer.clear();
    return ok;
}

void AsideFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_aside.isEmpty())
        ::unlink(m_aside.constData());
    m_aside.clear();
    m_buffer.clear();
}

AsideDevice::~AsideDevice()
{
    cancel();
}

bool AsideDevice::open(int mode)
{
    if (!m_file.open(mode)) {
        setErrorString(m_file.errorString());
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AsideDevice::writeData(const char* data, qint64 size)
{
    if (m_file.write(data, size))
        return size;
    setErrorString(m_file.errorString());
    return -1;
}

bool AsideDevice::commit()
{
    const bool ok = m_file.commit();
    if (!ok)
        setErrorString(m_file.errorString());
    QIODevice::close();
    return ok;
}

void AsideDevice::cancel()
{
    m_file.cancel();
    if (isOpen())
        QIODevice::close();
}

bool writeFileAside(const QString& path, const QByteArray& bytes, QString* error, int mode)
{
    AsideFile file(path);
    const bool ok = file.open(mode) && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace kit
