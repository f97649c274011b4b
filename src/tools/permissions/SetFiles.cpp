#include "tools/permissions/SetFiles.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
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
    // What a killed save left aside is no set: it is neither read nor counted as this copy's to remove.
    items.removeIf([](const kit::FolderItem& item) { return kit::isAsideFileName(item.name()); });
    QStringList names;
    for (const kit::FolderItem& item : std::as_const(items))
        names.append(item.name());
    kit::OwnEntries::read(folder, names);
    int added = 0;
    for (const kit::FolderItem& item : std::as_const(items)) {
        if (!QFileInfo(item.path()).isFile())
            continue;
        QFile file(item.path());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const int fromFile = readSetFile(&file, sets);
        for (qsizetype i = sets.size() - fromFile; i < sets.size(); ++i)
            sets.at(i)->savedFile = item.name();
        added += fromFile;
    }
    return added;
}

QList<int> writeSetFolder(const QString& folder, const SetList& sets)
{
    QDir().mkpath(folder);
    QSet<QString> written;
    QStringList movedFrom;   // the files of sets this save wrote under another name
    QSet<QString> stillHeld; // the files of sets this save could not write
    QList<int> failed;
    for (int position = 1; position < sets.size(); ++position) {
        BPermissionSet& set = *sets.at(position);
        const QString name = setFileName(position, set.name);
        kit::FolderItem target = kit::FolderItem(folder).child(name);
        // A file takes the place of any other item of its name; a link is replaced, never written through.
        if (target.isSymlink() || target.isFolder())
            target.removeTree();
        kit::TextOutputStream out;
        if (out.open(target.path(), kit::Encoding::UTF8) && out.write(setFileText(set)) && out.commit()) {
            written.insert(name);
            kit::OwnEntries::wrote(folder, name);
            if (!set.savedFile.isEmpty() && set.savedFile != name)
                movedFrom.append(set.savedFile);
            set.savedFile = name;
        } else {
            failed.append(position);
            stillHeld.insert(set.savedFile);
        }
    }
    const auto remove = [&folder](const QString& name) {
        kit::FolderItem item = kit::FolderItem(folder).child(name);
        if (item.removeTree())
            kit::OwnEntries::removed(folder, name);
    };
    if (failed.isEmpty()) {
        // Only the items this copy read or wrote: a set another copy of the program saved here meanwhile stays.
        for (const kit::FolderItem& item : kit::FolderItem(folder).children()) {
            if (!written.contains(item.name()) && kit::OwnEntries::contains(folder, item.name()))
                remove(item.name());
        }
    } else {
        // The old files stay, but not those of sets this save wrote again under a new number: each goes only when
        // the set it held was saved under its new name.
        for (const QString& name : std::as_const(movedFrom)) {
            const kit::FolderItem item = kit::FolderItem(folder).child(name);
            if (!written.contains(name) && !stillHeld.contains(name) &&
                (item.isSymlink() || (item.exists() && !item.isFolder())))
                remove(name);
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
