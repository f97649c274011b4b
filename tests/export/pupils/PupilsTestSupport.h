#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"
#include "export/pupils/PupilSettings.h"
#include "kit/CoopThread.h"
#include "TestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh user table and settings for the pupil and folder export tests, and a picture of a folder tree to compare.
namespace pupilstest {

// n rows, start-up's line breaks and word list, every setting at its launch value.
inline void freshTable(int n)
{
    Module1::init();
    UsersModule::init();
    Module1::initPupilSettings();
    Module1::vchr9 = QStringLiteral("\t");
    Module1::vchr10 = QStringLiteral("\n");
    Module1::vchr13 = QStringLiteral("\r");
    Module1::legalsnchars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.");
    Module1::ReadSourceText();
    Module1::RedimReset();
    Module1::RedimImport(n);
    Module1::numofusers = n;
}

// A row as the formulation leaves it.
inline void setRow(int row, const QString& userName, const QString& group = QString(),
                   const QString& shortName = QString())
{
    UsersModule::username[row] = userName;
    UsersModule::ASIPGroupI[row] = group;
    UsersModule::ASIPShort[row] = shortName;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Every entry below root, relative and sorted: folders end in "/", links in "@" (never followed), files plain.
inline QStringList tree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = base.relativeFilePath(info.filePath());
        entries << name + (info.isSymLink() ? "@" : info.isDir() ? "/" : "");
    }
    entries.sort();
    return entries;
}

// A list of names as the settings hold them: element 0 unused.
inline QStringList namesList(const QStringList& names)
{
    return QStringList{QString()} + names;
}

// A temporary folder holding the folder an export is given ("chosen") and a sibling ("outside") that must stay as
// it is, whatever the names in the table.
class ExportPlace
{
public:
    ExportPlace()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("chosen"));
        QDir(m_dir.path()).mkpath(QStringLiteral("outside"));
    }
    QString base() const { return m_dir.path(); }
    QString chosen() const { return m_dir.filePath(QStringLiteral("chosen")); }
    QString outside() const { return m_dir.filePath(QStringLiteral("outside")); }
    // A fresh table of n rows that exports into the chosen folder.
    void table(int n) const
    {
        freshTable(n);
        Module1::fim = kit::FolderItem(chosen());
    }

private:
    QTemporaryDir m_dir;
};

// Waits until a worker that an entry started has ended; false when there is none or it does not end.
inline bool ended(kit::Thread* worker)
{
    if (!worker)
        return false;
    if (worker->state() == kit::Thread::NotRunning)
        return true;
    QSignalSpy finished(worker, &kit::Thread::finished);
    return finished.wait(kTestWaitMs);
}

} // namespace pupilstest
