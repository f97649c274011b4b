#include "tools/permissions/SetFiles.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/FileName.h"
#include "kit/FolderItem.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"
#include "kit/SetSave.h"

#include <QBuffer>
#include <QDir>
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

// A save an earlier run left unfinished that was not simply finished is told of.
void tellOfUnfinishedSave(const kit::UnfinishedSave& unfinished, const QString& folder)
{
    QString message;
    QString explanation;
    if (kit::unfinishedSaveAlert(unfinished, folder, &message, &explanation))
        Module1::Alert(message, explanation, 1, false);
}

} // namespace

QString permissionsFolder()
{
    return QDir(kit::places::preferencesFolder()).filePath(QStringLiteral("Permissions"));
}

int readSetFolder(const QString& folder, SetList& sets, kit::UnfinishedSave* unfinished)
{
    // A save left unfinished is finished first, so that its sets are the ones read; files aside are no sets.
    QList<kit::SavedEntry> entries = kit::readSavedEntries(folder, unfinished);
    // The position in front of each name gives the saved order, also past 999 where the names' order does not.
    std::stable_sort(entries.begin(), entries.end(), [](const kit::SavedEntry& a, const kit::SavedEntry& b) {
        const quint64 positionA = quint64(savedPosition(a.name));
        const quint64 positionB = quint64(savedPosition(b.name)); // names without a position come last
        return positionA < positionB;
    });
    // Only the files that held a set are this copy's to remove later; any other entry is not a saved set and stays.
    QStringList held;
    int added = 0;
    for (kit::SavedEntry& entry : entries) {
        QBuffer file(&entry.content);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const int fromFile = readSetFile(&file, sets);
        for (qsizetype i = sets.size() - fromFile; i < sets.size(); ++i)
            sets.at(i)->savedFile = entry.name;
        if (fromFile > 0)
            held.append(entry.name);
        added += fromFile;
    }
    kit::OwnEntries::read(folder, held);
    return added;
}

QList<int> writeSetFolder(const QString& folder, const SetList& sets, QString* reason, kit::UnfinishedSave* unfinished)
{
    QDir().mkpath(folder);
    // Every file is staged first and the whole set put in place in one step (kit::SetSave); a link at a set's name
    // is replaced, never written through.
    kit::SetSave save(folder);
    if (unfinished)
        *unfinished = save.unfinished();
    const qsizetype longest = save.longestName();
    QList<int> failed;
    QStringList names;  // each set's file name, "" for a set whose file could not be written
    QSet<QString> kept; // the old files of those sets, which stay
    for (int position = 1; position < sets.size(); ++position) {
        const BPermissionSet& set = *sets.at(position);
        // A name too long for a file name gives the file as much of it as fits: the file holds the whole name.
        const QString name =
            kit::decodeFileName(kit::encodeFileName(kit::cutFileName(setFileName(position, set.name), longest)));
        QString error;
        if (save.stage(name, setFileText(set).toUtf8(), &error)) {
            names.append(name);
            continue;
        }
        // One set that cannot be written stops no other: it keeps the file it was read from.
        if (reason && failed.isEmpty())
            *reason = kit::shownFileName(name) + QStringLiteral(": ") + error;
        failed.append(position);
        names.append(QString());
        if (!set.savedFile.isEmpty())
            kept.insert(set.savedFile);
    }
    const QSet<QString> written(names.begin(), names.end());
    // Only the files this copy read sets from or wrote, and only files and links: a set another copy of the program
    // saved here meanwhile, a folder, and whatever else the folder holds stays.
    QStringList removed;
    for (const kit::FolderItem& item : kit::FolderItem(folder).children()) {
        if (!written.contains(item.name()) && !kept.contains(item.name()) &&
            kit::OwnEntries::contains(folder, item.name())) {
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
        const QString& name = names.at(position - 1);
        if (name.isEmpty())
            continue;
        sets.at(position)->savedFile = name;
        kit::OwnEntries::wrote(folder, name);
    }
    for (const QString& name : std::as_const(removed))
        kit::OwnEntries::removed(folder, name);
    return failed;
}

int bpRead(SetList& sets)
{
    if (Module1::quitting)
        return 0;
    const QString folder = permissionsFolder();
    QDir().mkpath(folder);
    kit::UnfinishedSave unfinished;
    const int added = readSetFolder(folder, sets, &unfinished);
    tellOfUnfinishedSave(unfinished, folder);
    return added;
}

void bpWrite(const SetList& sets)
{
    if (Module1::quitting)
        return;
    const QString folder = permissionsFolder();
    QString reason;
    kit::UnfinishedSave unfinished;
    if (!writeSetFolder(folder, sets, &reason, &unfinished).isEmpty()) {
        Module1::Alert(
            QStringLiteral("Unable to create the file."),
            kit::withReason(QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder,
                            reason),
            0, false);
    } else {
        tellOfUnfinishedSave(unfinished, folder);
    }
}

} // namespace permissionstool
