#pragma once

#include "kit/Places.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The Preferences folder of a fuzz target that reads its input from a file there as the program does: a temporary
// folder made at the first input and kept for the process, emptied before each input.
namespace fuzzsupport {

inline QString preferencesFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString path = dir.filePath(QStringLiteral("Preferences"));
        kit::places::setOverride(kit::places::Place::PreferencesFolder, path);
        return path;
    }();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Writes bytes to a new file at path, with its folders.
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace fuzzsupport
