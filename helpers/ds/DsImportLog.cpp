/*
 * Collects the log of a run in memory from the moment of construction and puts it on disk in one
 * go when write is called. The file is created new, readable and writable by its owner only, so an
 * existing log is not overwritten.
 */
#include "ds/DsImportLog.h"

#include "ds/DsFiles.h"

#include <QDateTime>
#include <QFile>

#include <unistd.h>

namespace ds {

ImportLog::ImportLog()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    add(QStringLiteral("dsimport started %1").arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

bool ImportLog::write(const QString& folder, QString* path, QString* error) const
{
    // The log tells who imported what into which node: the folder the tools make for it, and every log, are
    // their owner's alone.
    QString why;
    if (!makePrivatePath(folder, &why)) {
        *error = QStringLiteral("cannot create the log folder %1: %2").arg(folder, why);
        return false;
    }
    // The process id keeps apart runs that started in the same millisecond; should the name still
    // be taken, "-1" to "-99" are tried after it.
    const QString base = QStringLiteral("%1/dsimport-%2-%3").arg(folder, m_stamp).arg(::getpid());
    const QByteArray& bytes = m_text;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            attempt == 0 ? base + QStringLiteral(".log") : QStringLiteral("%1-%2.log").arg(base).arg(attempt);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // Only a name already in use leads to another attempt; any other failure would meet
            // the next name as well.
            if (file.exists())
                continue;
            *error = QStringLiteral("cannot write the import log %1: %2").arg(name, file.errorString());
            return false;
        }
        // Flushing brings out errors, such as a full disk, that buffered writing would hide until
        // after success was reported.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            *error = QStringLiteral("cannot write the import log %1: %2").arg(name, file.errorString());
            return false;
        }
        *path = name;
        return true;
    }
    *error = QStringLiteral("cannot find a free name for the import log in %1").arg(folder);
    return false;
}

} // namespace ds
