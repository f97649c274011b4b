#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "kit/FolderItem.h"
#include "kit/HeldFolder.h"
#include "kit/KitString.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"
#include "kit/SetSave.h"
#include "kit/TextStream.h"

#include <QBuffer>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace distributortool {

namespace {

QString fileUrl(const kit::FolderItem& item)
{
    const QString path = item.posixPath();
    if (!kit::holdsRawBytes(path))
        return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    // A path whose bytes are no UTF-8 (a Latin-1 name) is percent-encoded byte for byte, so that it names the same
    // file when read back.
    return QStringLiteral("file://") +
           QString::fromLatin1(kit::encodeFileName(path).toPercentEncoding("/!$&'()*+,;=:@~"));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The item a saved URL names, byte for byte as its percent-encoding gives the path. Only the URL of a folder on this
// computer by its absolute path names one ("file:///…" or "file://localhost/…", as the program writes them); *refused
// says why any other names none (another computer's, a relative path, a query, a malformed escape, an unescaped byte
// that is no UTF-8, a NUL, which cut there would name another item), and nothing is taken from it: read as a path,
// it would name another folder than the one it reads as once saved.
kit::FolderItem itemOfUrl(const QString& text, QString* refused)
{
    const QString scheme = QStringLiteral("file://");
    if (!text.startsWith(scheme, Qt::CaseInsensitive)) {
        *refused = QStringLiteral("it is no URL of a folder on this computer (file:///…)");
        return kit::FolderItem();
    }
    const qsizetype slash = text.indexOf(QLatin1Char('/'), scheme.size());
    const QString host = text.mid(scheme.size(), slash < 0 ? -1 : slash - scheme.size());
    if (slash < 0 || (!host.isEmpty() && !kit::Same(host, QStringLiteral("localhost")))) {
        *refused = host.isEmpty()
                       ? QStringLiteral("it names no path")
                       : QStringLiteral("it names a folder of another computer (“%1”), not of this one").arg(host);
        return kit::FolderItem();
    }
    // The set file is read as UTF-8: a byte that is no UTF-8 (written unescaped by an editor of another encoding)
    // stands as U+FFFD, which would name another folder than the byte's; only its escape names the byte.
    if (text.contains(QChar::ReplacementCharacter)) {
        *refused = QStringLiteral("its path holds a byte that is no UTF-8 text, written as it is rather than as an "
                                  "escape (such as %FC)");
        return kit::FolderItem();
    }
    const QByteArray encoded = kit::encodeFileName(text.mid(slash));
    if (encoded.contains('?') || encoded.contains('#')) {
        *refused = QStringLiteral("it holds a query or a fragment, which no folder's URL holds");
        return kit::FolderItem();
    }
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded.at(i) == '%' &&
            (i + 2 >= encoded.size() || !isHexDigit(encoded.at(i + 1)) || !isHexDigit(encoded.at(i + 2)))) {
            *refused = QStringLiteral("its path holds a “%” that starts no escape");
            return kit::FolderItem();
        }
    }
    const QByteArray path = QByteArray::fromPercentEncoding(encoded);
    if (path.contains('\0')) {
        *refused = QStringLiteral("its path holds a NUL, which no path can hold");
        return kit::FolderItem();
    }
    return kit::FolderItem(kit::decodeFileName(path));
}

// A decimal number as the framework reads one: the number at the start of the text, 0 when there is none.
int number(const QString& text)
{
    return int(qBound(double(INT_MIN), kit::Val(text), double(INT_MAX)));
}

// The number a set file's name begins with, before its "-"; -1 when it has none.
qint64 setFileNumber(const QString& fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return -1;
    bool ok = false;
    const qint64 n = fileName.left(dash).toLongLong(&ok);
    return ok && std::all_of(fileName.begin(), fileName.begin() + dash, [](QChar c) { return c.isDigit(); }) ? n : -1;
}

// A value as one line of a set file: a carriage return or a line feed would end the line there and make the rest
// a key line of its own (another job, another destination), so each becomes a blank.
QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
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

// "Distributions" in the Preferences folder, held open, each made when missing: a link at either name is used only
// when root, the account running or the owner of the folder that holds it made it (kit::HeldFolder).
kit::HeldFolder openDistributionsFolder()
{
    return kit::HeldFolder::atPath(kit::places::preferencesFolder(), true).in(QStringLiteral("Distributions"), true);
}

void alertUnableToCreate(const QString& folder, const QString& reason)
{
    Module1::Alert(QStringLiteral("Unable to create the file."),
                   QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder +
                       QStringLiteral(" (") + reason + QStringLiteral(")"),
                   0, false);
}

QByteArray setFileText(const DistributionObj& job, bool nameLine)
{
    QStringList lines = {QStringLiteral("copydelete=") + QString::number(job.copydelete),
                         QStringLiteral("cpoptions=") + oneLine(job.cpoptions)};
    if (job.destinationFolder.isValid())
        lines.append(QStringLiteral("Destination=") + fileUrl(job.destinationFolder));
    if (job.sourceFolder.isValid())
        lines.append(QStringLiteral("Source=") + fileUrl(job.sourceFolder));
    lines +=
        {QStringLiteral("subfolder=") + oneLine(job.subfolder), QStringLiteral("within=") + QString::number(job.within),
         QStringLiteral("setOwner=") + (job.SetOwner ? QStringLiteral("True") : QStringLiteral("False"))};
    // A name too long for a file name keeps its whole text here; the file's name holds its beginning.
    if (nameLine)
        lines.append(QStringLiteral("name=") + oneLine(job.dName));
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Applies one key line to job; a Source or Destination URL that names no path is refused, and *refused (a line of
// the alert) says so.
void applyLine(DistributionObj& job, const QString& key, const QString& value, QStringList* refused)
{
    const auto item = [&](const QString& which) {
        QString why;
        const kit::FolderItem named = itemOfUrl(value, &why);
        if (!why.isEmpty())
            refused->append(QStringLiteral("the %1 of “%2” (%3): %4").arg(which, job.dName, value, why));
        return named;
    };
    if (kit::Same(key, QStringLiteral("cpoptions"))) {
        job.cpoptions = value;
    } else if (kit::Same(key, QStringLiteral("Destination"))) {
        job.destinationFolder = item(QStringLiteral("destination"));
    } else if (kit::Same(key, QStringLiteral("Source"))) {
        job.sourceFolder = item(QStringLiteral("source item"));
    } else if (kit::Same(key, QStringLiteral("subfolder"))) {
        job.subfolder = value;
    } else if (kit::Same(key, QStringLiteral("within"))) {
        const int within = number(value);
        job.within = within >= 0 && within <= 3 ? within : 1;
    } else if (kit::Same(key, QStringLiteral("setOwner"))) {
        job.SetOwner = kit::Same(value, QStringLiteral("true"));
    } else if (kit::Same(key, QStringLiteral("name")) && !value.isEmpty()) {
        // Only a name the file's name cannot give back is written here; an empty one gives nothing back, and the
        // job keeps the name its file's name gives (an empty name is saved as the file's name alone).
        job.dName = value;
    }
}

// Whether a file's content holds a job: a "copydelete" line, which starts one.
bool holdsAJob(const QByteArray& content)
{
    QByteArray bytes = content;
    QBuffer buffer(&bytes);
    kit::TextInputStream stream;
    if (!buffer.open(QIODevice::ReadOnly) || !stream.open(&buffer, kit::Encoding::UTF8))
        return false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && kit::Same(line.left(eq), QStringLiteral("copydelete")))
            return true;
    }
    return false;
}

} // namespace

QString distributionsFolder()
{
    return kit::places::preferencesFolder() + QStringLiteral("/Distributions");
}

QString setFileName(int index, const QString& dName)
{
    QString name = dName;
    name.replace(QLatin1Char('%'), QLatin1String("%25"));
    name.replace(QLatin1Char('/'), QLatin1String("%2F"));
    name.replace(QChar(u'\0'), QLatin1String("%00"));
    return QStringLiteral("%1-").arg(index, 3, 10, QLatin1Char('0')) + name;
}

QString fittedSetFileName(int index, const QString& dName, qsizetype maxBytes)
{
    const QString whole = setFileName(index, dName);
    QString fitted = kit::cutFileName(whole, maxBytes);
    if (fitted.size() == whole.size())
        return whole;
    // Never half a "%25" or "%2F".
    const qsizetype percent = fitted.lastIndexOf(QLatin1Char('%'));
    if (percent >= 0 && percent > fitted.size() - 3)
        fitted.truncate(percent);
    return fitted;
}

QString nameFromSetFileName(const QString& fileName)
{
    const QString encoded =
        setFileNumber(fileName) >= 0 ? fileName.mid(fileName.indexOf(QLatin1Char('-')) + 1) : fileName.mid(4);
    QString name;
    name.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QString code = encoded.mid(i, 3);
        if (code == QLatin1String("%25") || code == QLatin1String("%00") ||
            code.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            name += code == QLatin1String("%25") ? QLatin1Char('%')
                    : code == QLatin1String("%00") ? QChar(u'\0')
                                                   : QLatin1Char('/');
            i += 2;
        } else {
            name += encoded.at(i);
        }
    }
    return name;
}

QList<std::shared_ptr<DistributionObj>> DistRead(int rowsBefore)
{
    QList<std::shared_ptr<DistributionObj>> jobs;
    if (Module1::quitting)
        return jobs;
    const kit::HeldFolder folder = openDistributionsFolder();
    if (folder.refused()) {
        Module1::Alert(QStringLiteral("The saved distributions were not read"),
                       folder.refusalExplanation() + QStringLiteral(" None will be saved there."), 1, false);
        return jobs;
    }
    // A save left unfinished is finished first, so that its jobs are the ones read; files aside are no jobs.
    kit::UnfinishedSave unfinished;
    QList<kit::PassedOverEntry> passedOver;
    QList<kit::SavedEntry> entries = kit::readSavedEntries(folder, &unfinished, &passedOver);

    // Set files in their saved order, by the number in front (so 1000 comes after 999), then any others by name.
    std::stable_sort(entries.begin(), entries.end(), [](const kit::SavedEntry& a, const kit::SavedEntry& b) {
        const qint64 na = setFileNumber(a.name);
        const qint64 nb = setFileNumber(b.name);
        return (na < 0 ? LLONG_MAX : na) < (nb < 0 ? LLONG_MAX : nb);
    });

    QStringList refused; // URLs that name no item this computer has
    for (kit::SavedEntry& entry : entries) {
        kit::YieldToNextThread();
        QBuffer buffer(&entry.content);
        kit::TextInputStream stream;
        if (!buffer.open(QIODevice::ReadOnly) || !stream.open(&buffer, kit::Encoding::UTF8))
            continue;
        std::shared_ptr<DistributionObj> current; // key lines change only a job their own file started
        const qsizetype jobsBefore = jobs.size();
        while (!stream.atEnd()) {
            const QString line = stream.readLine();
            kit::YieldToNextThread();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = line.left(eq);
            const QString value = line.mid(eq + 1);
            if (kit::Same(key, QStringLiteral("copydelete"))) {
                current = std::make_shared<DistributionObj>();
                current->dName = nameFromSetFileName(entry.name);
                current->savedFile = entry.name;
                if (current->dName.isEmpty())
                    current->dName = QStringLiteral("Distribution ") + QString::number(rowsBefore + jobs.size());
                const int mode = number(value);
                current->copydelete = mode >= 0 && mode <= 2 ? mode : 0;
                jobs.append(current);
            } else if (current) {
                applyLine(*current, key, value, &refused);
            }
        }
        if (jobs.size() == jobsBefore + 1) {
            current->savedText = setFileText(*current, true);
            current->savedBytes = entry.content;
        }
    }
    QString message;
    QString explanation;
    const bool told = kit::savedItemsAlert(unfinished, passedOver, folder.path(), &message, &explanation);
    if (!refused.isEmpty()) {
        // Nothing is taken from such a URL (read as a path, it would name another item): the job comes back
        // without that item, and its file stays as it is until the job is changed.
        const QString sentence = QStringLiteral("Kavrelund did not take ") + refused.join(QStringLiteral("; ")) +
                                 QStringLiteral(". Choose the item again before the job is started.");
        if (told) {
            explanation += QLatin1Char(' ') + sentence;
        } else {
            message = QStringLiteral("A saved distribution names an item Kavrelund does not take");
            explanation = sentence;
        }
    }
    if (told || !refused.isEmpty())
        Module1::Alert(message, explanation, 1, false);
    return jobs;
}

bool DistWrite(const QList<std::shared_ptr<DistributionObj>>& jobs)
{
    const kit::HeldFolder folder = openDistributionsFolder();
    if (folder.refused()) {
        Module1::Alert(QStringLiteral("The distributions were not saved"), folder.refusalExplanation(), 0, false);
        return false;
    }
    // Every file is staged first and the whole set put in place in one step: a save killed at any moment gives
    // the next start the jobs before it or the jobs after it.
    kit::SetSave save(folder);
    QStringList names;          // each job's file name, as the folder lists it ("" for a job this save left out)
    QList<QByteArray> contents; // and what that file holds
    QString reason;
    const qsizetype maxBytes = save.longestName();
    // Where another copy of the program whose folder this is through a link has moved a job this one read and left as
    // it was, the job stays: those files are kept before any is written, so that no other job takes their place.
    for (const auto& job : jobs) {
        const bool asRead =
            !job->savedFile.isEmpty() && !job->savedText.isEmpty() && setFileText(*job, true) == job->savedText;
        const QString place = asRead ? save.placeOf(job->savedFile) : QString();
        if (!place.isEmpty() && place != job->savedFile)
            save.keep(place);
    }
    for (int i = 0; i < jobs.size(); ++i) {
        const DistributionObj& job = *jobs.at(i);
        // A job as it was read goes as it stands: its file is left alone, or its bytes go under its new number, when
        // the name after the number stays whole (the job's name comes back from it).
        const bool asItStands =
            !job.savedFile.isEmpty() && !job.savedText.isEmpty() && setFileText(job, true) == job.savedText;
        // Where its file is now: another copy of the program whose folder this is through a link may have saved
        // since this one read it.
        const QString place = job.savedFile.isEmpty() ? QString() : save.placeOf(job.savedFile);
        if (asItStands && place != job.savedFile) {
            // A job as it was read that another copy has moved, changed or removed since: that copy's save stands
            // for it, the job where that copy put it (or nowhere).
            if (!place.isEmpty())
                save.keep(place);
            names.append(place);
            contents.append(job.savedBytes);
            kit::YieldToNextThread();
            continue;
        }
        const QString moved = asItStands ? kit::renumberedFileName(job.savedFile, i) : QString();
        const bool movedWhole = !moved.isEmpty() && kit::encodeFileName(moved).size() <= maxBytes &&
                                moved.size() > moved.indexOf(QLatin1Char('-')) + 1;
        if (movedWhole && moved == job.savedFile && save.holds(moved) && save.content(moved) == job.savedBytes) {
            save.keep(moved);
            names.append(moved);
            contents.append(job.savedBytes);
            kit::YieldToNextThread();
            continue;
        }
        QString name = moved;
        QByteArray bytes = job.savedBytes;
        if (!movedWhole) {
            name = kit::decodeFileName(kit::encodeFileName(fittedSetFileName(i, job.dName, maxBytes)));
            // The file's name gives the job's name back unless it was cut or its text has no form as a file name;
            // then the file holds the whole name.
            const bool nameLine = name != setFileName(i, job.dName) || nameFromSetFileName(name) != job.dName;
            bytes = setFileText(job, nameLine);
        }
        // Another copy's file at the name stays: the same job there is taken as it is, another goes under a number
        // of its own.
        if (save.heldByAnother(name) && save.content(name) == bytes && save.holds(name)) {
            save.keep(name);
            names.append(name);
            contents.append(bytes);
            kit::YieldToNextThread();
            continue;
        }
        if (save.heldByAnother(name) || save.isKept(name))
            name = kit::decodeFileName(kit::encodeFileName(save.freeName(name, int(jobs.size()))));
        QString error;
        if (!save.stage(name, bytes, &error, place.isEmpty() ? job.savedFile : place)) {
            save.cancel();
            alertUnableToCreate(folder.path(), kit::shownFileName(name) + QStringLiteral(": ") + error);
            return false;
        }
        names.append(name);
        contents.append(bytes);
        kit::YieldToNextThread();
    }
    // This copy's files that held a job it read and that this save neither writes nor keeps go (the administrator
    // removed the job, or it moved); whatever else the folder holds (jobs another copy saved since, foreign files,
    // another account's links, folders) stays.
    save.removeTheRest([](const QByteArray& content) {
        kit::YieldToNextThread();
        return holdsAJob(content);
    });
    if (!save.commit(&reason)) {
        alertUnableToCreate(folder.path(), reason);
        return false;
    }
    for (int i = 0; i < jobs.size(); ++i) {
        DistributionObj& job = *jobs.at(i);
        if (names.at(i).isEmpty())
            continue;
        // The file holds the job as it is now, so the next save leaves it as it stands.
        job.savedText = setFileText(job, true);
        job.savedBytes = contents.at(i);
        job.savedFile = names.at(i);
    }
    tellOfTheRead(save.unfinished(), {}, folder.path());
    return true;
}

} // namespace distributortool
