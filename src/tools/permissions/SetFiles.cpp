#include "tools/permissions/SetFiles.h"

#include "accounts/Module1.h"
#include "kit/FolderItem.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"
#include "kit/TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace permissionstool {

namespace {

// The position number a file name starts with (the digits before its first "-"), or -1 for a name without one.
qint64 savedPosition(const QString& fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    const QStringView digits = QStringView(fileName).left(dash);
    if (dash <= 0 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return -1;
    bool ok = false;
    const qint64 position = digits.toLongLong(&ok);
    return ok ? position : -1;
}

} // namespace

QString permissionsFolder()
{
    return QDir(kit::places::preferencesFolder()).filePath(QStringLiteral("Permissions"));
}

int readSetFolder(const QString& folder, SetList& sets)
{
    QList<kit::FolderItem> items = kit::FolderItem(folder).children();
    // The position in front of each name gives the saved order, also past 999 where the names' order does not.
    std::stable_sort(items.begin(), items.end(), [](const kit::FolderItem& a, const kit::FolderItem& b) {
        const quint64 positionA = quint64(savedPosition(a.name()));
        const quint64 positionB = quint64(savedPosition(b.name())); // names without a position come last
        return positionA < positionB;
    });
    int added = 0;
    for (const kit::FolderItem& item : items) {
        if (!QFileInfo(item.path()).isFile())
            continue;
        QFile file(item.path());
        if (file.open(QIODevice::ReadOnly))
            added += readSetFile(&file, sets);
    }
    return added;
}

QList<int> writeSetFolder(const QString& folder, const SetList& sets)
{
    QDir().mkpath(folder);
    const QList<kit::FolderItem> before = kit::FolderItem(folder).children();
    QSet<QString> written;
    QList<int> failed;
    for (int position = 1; position < sets.size(); ++position) {
        const BPermissionSet& set = *sets.at(position);
        const QString name = setFileName(position, set.name);
        kit::FolderItem target = kit::FolderItem(folder).child(name);
        // A file takes the place of any other item of its name; a link is replaced, never written through.
        if (target.isSymlink() || target.isFolder())
            target.removeTree();
        kit::TextOutputStream out;
        if (out.open(target.path(), kit::Encoding::UTF8) && out.write(setFileText(set)) && out.commit())
            written.insert(name);
        else
            failed.append(position);
    }
    if (failed.isEmpty()) {
        for (kit::FolderItem item : before) {
            if (!written.contains(item.name()))
                item.removeTree();
        }
    } else {
        // The old files stay, but not those of sets this save wrote again under a new number.
        QStringList names;
        for (const kit::FolderItem& item : before)
            names.append(item.name());
        for (const QString& name : kit::supersededFiles(names, written)) {
            kit::FolderItem item = kit::FolderItem(folder).child(name);
            if (!item.isFolder() || item.isSymlink())
                item.removeTree();
        }
    }
    return failed;
}

int bpRead(SetList& sets)
{
    if (Module1::quitting)
        return 0;
    const QString folder = permissionsFolder();
    QDir().mkpath(folder);
    return readSetFolder(folder, sets);
}

void bpWrite(const SetList& sets)
{
    if (Module1::quitting)
        return;
    const QString folder = permissionsFolder();
    const QList<int> failed = writeSetFolder(folder, sets);
    for (int i = 0; i < failed.size(); ++i) {
        Module1::Alert(QStringLiteral("Unable to create the file."),
                       QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder, 0,
                       false);
    }
}

} // namespace permissionstool
