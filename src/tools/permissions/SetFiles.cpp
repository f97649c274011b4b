#include "tools/permissions/SetFiles.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/FileName.h"
#include "kit/HeldFolder.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"
#include "kit/SetSave.h"

#include <QBuffer>
#include <QDir>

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

// What a read found to tell (an unfinished save that was not simply finished, items not read) is told of.
void tellOfTheRead(const kit::UnfinishedSave& unfinished, const QList<kit::PassedOverEntry>& passedOver,
                   const QString& folder)
{
    QString message;
    QString explanation;
    if (kit::savedItemsAlert(unfinished, passedOver, folder, &message, &explanation))
        Module1::Alert(message, explanation, 1, false);
}

// The file a set is saved to, and its bytes: a set as it was read goes as it stands (its file's own bytes, under its
// new number when it moved); any other is written anew under its position and name. *asItStands tells the first.
QString fileOfSet(int position, const BPermissionSet& set, qsizetype longest, QByteArray* bytes, bool* asItStands)
{
    *asItStands = !set.savedFile.isEmpty() && !set.savedText.isEmpty() && setFileText(set) == set.savedText;
    if (*asItStands) {
        const QString moved = kit::renumberedFileName(set.savedFile, position);
        if (!moved.isEmpty() && kit::encodeFileName(moved).size() <= longest) {
            *bytes = set.savedBytes;
            return moved;
        }
        *asItStands = false;
    }
    *bytes = setFileBytes(set);
    // A name too long for a file name gives the file as much of it as fits: the file holds the whole name.
    return kit::decodeFileName(kit::encodeFileName(kit::cutFileName(setFileName(position, set.name), longest)));
}

} // namespace

QString permissionsFolder()
{
    return QDir(kit::places::preferencesFolder()).filePath(QStringLiteral("Permissions"));
}

kit::HeldFolder openPermissionsFolder()
{
    return kit::HeldFolder::atPath(kit::places::preferencesFolder(), true).in(QStringLiteral("Permissions"), true);
}

int readSetFolder(const kit::HeldFolder& folder, SetList& sets, kit::UnfinishedSave* unfinished,
                  QList<kit::PassedOverEntry>* passedOver)
{
    // A save left unfinished is finished first, so that its sets are the ones read; files aside are no sets.
    QList<kit::SavedEntry> entries = kit::readSavedEntries(folder, unfinished, passedOver);
    // The position in front of each name gives the saved order, also past 999 where the names' order does not.
    std::stable_sort(entries.begin(), entries.end(), [](const kit::SavedEntry& a, const kit::SavedEntry& b) {
        const quint64 positionA = quint64(savedPosition(a.name));
        const quint64 positionB = quint64(savedPosition(b.name)); // names without a position come last
        return positionA < positionB;
    });
    int added = 0;
    for (kit::SavedEntry& entry : entries) {
        QBuffer file(&entry.content);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const int fromFile = readSetFile(&file, sets);
        for (qsizetype i = sets.size() - fromFile; i < sets.size(); ++i)
            sets.at(i)->savedFile = entry.name;
        if (fromFile == 1) {
            sets.last()->savedText = setFileText(*sets.last());
            sets.last()->savedBytes = entry.content;
        }
        added += fromFile;
    }
    return added;
}

int readSetFolder(const QString& folder, SetList& sets, kit::UnfinishedSave* unfinished,
                  QList<kit::PassedOverEntry>* passedOver)
{
    return readSetFolder(kit::HeldFolder::atPath(folder, false), sets, unfinished, passedOver);
}

QList<int> writeSetFolder(const kit::HeldFolder& folder, const SetList& sets, QString* reason,
                          kit::UnfinishedSave* unfinished)
{
    // Every file is staged first and the whole set put in place in one step (kit::SetSave). A save never writes
    // through a link at a set's name, which would put part of it outside the folder the journal keeps whole: a set
    // as it was read leaves its file (a link the administrator made too) as it is, and a changed one replaces the
    // administrator's link with a file of the folder's own; another account's link is never replaced.
    kit::SetSave save(folder);
    if (unfinished)
        *unfinished = save.unfinished();
    const qsizetype longest = save.longestName();
    QList<int> failed;
    QStringList names;          // each set's file name, "" for a set this save did not write
    QList<QByteArray> contents; // and what that file holds
    // Where another copy of the program whose folder this is through a link has moved a set this one read and left as
    // it was, the set stays: those files are kept before any is written, so that no other set takes their place.
    for (int position = 1; position < sets.size(); ++position) {
        const BPermissionSet& set = *sets.at(position);
        const bool asRead = !set.savedFile.isEmpty() && !set.savedText.isEmpty() && setFileText(set) == set.savedText;
        const QString place = asRead ? save.placeOf(set.savedFile) : QString();
        if (!place.isEmpty() && place != set.savedFile)
            save.keep(place);
    }
    for (int position = 1; position < sets.size(); ++position) {
        const BPermissionSet& set = *sets.at(position);
        QByteArray bytes;
        bool asItStands = false;
        QString name = fileOfSet(position, set, longest, &bytes, &asItStands);
        // Where its file is now: another copy of the program whose folder this is through a link may have saved
        // since this one read it.
        const QString place = set.savedFile.isEmpty() ? QString() : save.placeOf(set.savedFile);
        if (asItStands && place != set.savedFile) {
            // A set as it was read that another copy has moved, changed or removed since: that copy's save stands
            // for it, the set where that copy put it (or nowhere).
            if (!place.isEmpty())
                save.keep(place);
            names.append(place);
            contents.append(set.savedBytes);
            continue;
        }
        // A set as it was read, under the name it was read from: its file stays as it is.
        if (asItStands && name == set.savedFile && save.holds(name) && save.content(name) == bytes) {
            save.keep(name);
            names.append(name);
            contents.append(bytes);
            continue;
        }
        // Another copy's file at the name stays: the same set there is taken as it is, another goes under a
        // number of its own.
        if (save.heldByAnother(name) && save.content(name) == bytes && save.holds(name)) {
            save.keep(name);
            names.append(name);
            contents.append(bytes);
            continue;
        }
        if (save.heldByAnother(name) || save.isKept(name))
            name = kit::decodeFileName(kit::encodeFileName(save.freeName(name, int(sets.size()))));
        QString error;
        if (save.stage(name, bytes, &error, place.isEmpty() ? set.savedFile : place)) {
            names.append(name);
            contents.append(bytes);
            continue;
        }
        // One set that cannot be written stops no other: it keeps the file it was read from. Where an earlier set's
        // new file already takes that name, the file cannot be kept, and the save is not made rather than lose it.
        if (reason && failed.isEmpty())
            *reason = kit::shownFileName(name) + QStringLiteral(": ") + error;
        if (!place.isEmpty() && names.contains(place)) {
            save.cancel();
            if (reason)
                *reason = kit::shownFileName(name) + QStringLiteral(": ") + error;
            QList<int> all;
            for (int i = 1; i < sets.size(); ++i)
                all.append(i);
            return all;
        }
        failed.append(position);
        names.append(QString());
        contents.append(QByteArray());
        if (!place.isEmpty())
            save.keep(place);
    }
    // This copy's files that held a set it read and that this save neither writes nor keeps go (the administrator
    // removed the set, or it moved); whatever else the folder holds stays, sets another copy saved since included.
    save.removeTheRest([](const QByteArray& content) {
        QByteArray bytes = content;
        QBuffer file(&bytes);
        SetList held;
        return file.open(QIODevice::ReadOnly) && readSetFile(&file, held) > 0;
    });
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
        BPermissionSet& set = *sets.at(position);
        const QString& name = names.at(position - 1);
        if (name.isEmpty())
            continue;
        // The file holds the set as it is now, so the next save leaves it as it stands.
        set.savedText = setFileText(set);
        set.savedBytes = contents.at(position - 1);
        set.savedFile = name;
    }
    return failed;
}

QList<int> writeSetFolder(const QString& folder, const SetList& sets, QString* reason, kit::UnfinishedSave* unfinished)
{
    return writeSetFolder(kit::HeldFolder::atPath(folder, true), sets, reason, unfinished);
}

int bpRead(SetList& sets)
{
    if (Module1::quitting)
        return 0;
    const kit::HeldFolder folder = openPermissionsFolder();
    if (folder.refused()) {
        Module1::Alert(QStringLiteral("The permission sets were not read"),
                       folder.refusalExplanation() + QStringLiteral(" None will be saved there."), 1, false);
        return 0;
    }
    kit::UnfinishedSave unfinished;
    QList<kit::PassedOverEntry> passedOver;
    const int added = readSetFolder(folder, sets, &unfinished, &passedOver);
    tellOfTheRead(unfinished, passedOver, folder.path());
    return added;
}

void bpWrite(const SetList& sets)
{
    if (Module1::quitting)
        return;
    const kit::HeldFolder folder = openPermissionsFolder();
    if (folder.refused()) {
        Module1::Alert(QStringLiteral("The permission sets were not saved"), folder.refusalExplanation(), 0, false);
        return;
    }
    QString reason;
    kit::UnfinishedSave unfinished;
    if (!writeSetFolder(folder, sets, &reason, &unfinished).isEmpty()) {
        Module1::Alert(
            QStringLiteral("Unable to create the file."),
            kit::withReason(QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                                folder.path(),
                            reason),
            0, false);
    } else {
        tellOfTheRead(unfinished, {}, folder.path());
    }
}

} // namespace permissionstool
