#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"
#include "export/pupils/PupilSettings.h"
#include "kit/CoopThread.h"
#include "TestData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>
#include <sys/xattr.h>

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

// The extended attributes of the entry itself, sorted, each as name=value.
inline QStringList attributesOf(const QByteArray& path)
{
    QByteArray names(4096, '\0');
    const ssize_t n = ::llistxattr(path.constData(), names.data(), size_t(names.size()));
    QStringList attributes;
    if (n <= 0)
        return attributes;
    for (const QByteArray& name : names.left(n).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(4096, '\0');
        const ssize_t v = ::lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        attributes << QString::fromUtf8(name) + u'=' + QString::fromUtf8(value.left(v < 0 ? 0 : v));
    }
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// Everything an export leaves below root that a reader of its output can see, one line per entry in tree() order:
// the relative path (folders end in "/", links in "@"), the permission bits, the extended attributes, and for a file
// its size and the SHA-256 of its bytes. Owners and times are left out; the bits are those of the umask 022 that the
// golden tests set.
inline QStringList picture(const QString& root)
{
    QStringList lines;
    for (const QString& entry : tree(root)) {
        const QString relative = entry.endsWith('/') || entry.endsWith('@') ? entry.chopped(1) : entry;
        const QByteArray path = QFile::encodeName(root + u'/' + relative);
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            lines << entry + QStringLiteral(" missing");
            continue;
        }
        QString line = entry + QStringLiteral(" %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        for (const QString& attribute : attributesOf(path))
            line += u' ' + attribute;
        if (S_ISREG(st.st_mode)) {
            const QByteArray bytes = readFile(QFile::decodeName(path));
            line += QStringLiteral(" %1 bytes sha256 %2")
                        .arg(bytes.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        }
        lines << line;
    }
    return lines;
}

// Compares the picture of root with the golden file of that name in tests/data/export/pupils/ (one line per entry);
// on a difference the picture made is written beside the test's working folder as <golden>.actual, to compare.
inline bool matchesGoldenPicture(const QString& root, const QString& golden)
{
    const QStringList actual = picture(root);
    const QString expectedPath = QStringLiteral(KAV_TEST_DATA_DIR "/export/pupils/") + golden;
    const QStringList expected = QString::fromUtf8(readFile(expectedPath)).split(u'\n', Qt::SkipEmptyParts);
    if (actual == expected)
        return true;
    const QString written = QDir::current().filePath(golden + QStringLiteral(".actual"));
    writeFile(written, (actual.join(u'\n') + u'\n').toUtf8());
    for (qsizetype i = 0; i < qMax(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i), e = expected.value(i);
        if (a != e) {
            qWarning("line %lld: expected \"%s\", made \"%s\" (the picture made is in %s)",
                     static_cast<long long>(i + 1), qPrintable(e), qPrintable(a), qPrintable(written));
            break;
        }
    }
    return false;
}

// What a user who can write in the chosen folder may do in the middle of a run: the folder at path goes aside (to
// path + "-moved") and a link to target takes its name.
inline bool swapForLink(const QString& path, const QString& target)
{
    return QFile::rename(path, path + QStringLiteral("-moved")) && QFile::link(target, path);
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
