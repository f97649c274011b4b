#include "tools/permissions/SetFiles.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/FileName.h"
#include "kit/FolderItem.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"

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
    // A save killed after it counted as made is finished first, so that its sets are the ones read.
    kit::finishSetSave(folder);
    QList<kit::FolderItem> items = kit::FolderItem(folder).children();
    // The position in front of each name gives the saved order, also past 999 where the names' order does not.
    std::stable_sort(items.begin(), items.end(), [](const kit::FolderItem& a, const kit::FolderItem& b) {
        const quint64 positionA = quint64(savedPosition(a.name()));
        const quint64 positionB = quint64(savedPosition(b.name())); // names without a position come last
        return positionA < positionB;
    });
    // What a killed save left aside is no set.
    items.removeIf([](const kit::FolderItem& item) { return kit::isAsideFileName(item.name()); });
    // Only the files that held a set are this copy's to remove later; any other entry is not a saved set and stays.
    QStringList held;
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
        if (fromFile > 0)
            held.append(item.name());
        added += fromFile;
    }
    kit::OwnEntries::read(folder, held);
    return added;
}

QList<int> writeSetFolder(const QString& folder, const SetList& sets, QString* reason)
{
    QDir().mkpath(folder);
    // Every file is staged first and the whole set put in place in one step (kit::SetSave).
    // A link at a set's name is replaced, never written through.
    kit::SetSave save(folder, kit::AsideFile::AtLink::Replace);
    QStringList names;
    for (int position = 1; position < sets.size(); ++position) {
        const QString name = kit::decodeFileName(kit::encodeFileName(setFileName(position, sets.at(position)->name)));
        QString error;
        if (!save.stage(name, setFileText(*sets.at(position)).toUtf8(), &error)) {
            save.cancel();
            if (reason)
                *reason = kit::shownFileName(name) + QStringLiteral(": ") + error;
            return {position};
        }
        names.append(name);
    }
    const QSet<QString> written(names.begin(), names.end());
    // Only the files this copy read sets from or wrote, and only files and links: a set another copy of the program
    // saved here meanwhile, a folder, and whatever else the folder holds stays.
    QStringList removed;
    for (const kit::FolderItem& item : kit::FolderItem(folder).children()) {
        if (!written.contains(item.name()) && kit::OwnEntries::contains(folder, item.name())) {
            save.remove(item.name());
            removed.append(item.name());
        }
    }
    QString error;
    if (!save.commit(&error)) {
        if (reason)
            *reason = error;
        QList<int> all;
        for (int position = 1; position < sets.size(); ++position)
            all.append(position);
        return all.isEmpty() ? QList<int>{0} : all;
    }
    for (int position = 1; position < sets.size(); ++position) {
        sets.at(position)->savedFile = names.at(position - 1);
        kit::OwnEntries::wrote(folder, names.at(position - 1));
    }
    for (const QString& name : std::as_const(removed))
        kit::OwnEntries::removed(folder, name);
    return {};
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
    QString reason;
    if (!writeSetFolder(folder, sets, &reason).isEmpty()) {
        Module1::Alert(
            QStringLiteral("Unable to create the file."),
            kit::withReason(QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder,
                            reason),
            0, false);
    }
}

} // namespace permissionstool
