#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"
#include "kit/TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace distributortool {

namespace {

QString fileUrl(const kit::FolderItem& item)
{
    return QString::fromUtf8(QUrl::fromLocalFile(item.posixPath()).toEncoded());
}

kit::FolderItem itemOfUrl(const QString& url)
{
    return kit::FolderItem(QUrl(url).toLocalFile());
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

// The longest file name, in bytes, the folder's file system takes.
qsizetype longestFileName(const QString& folder)
{
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? qsizetype(max) : 255;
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

// Applies one key line to job.
void applyLine(DistributionObj& job, const QString& key, const QString& value)
{
    if (kit::Same(key, QStringLiteral("cpoptions"))) {
        job.cpoptions = value;
    } else if (kit::Same(key, QStringLiteral("Destination"))) {
        job.destinationFolder = itemOfUrl(value);
    } else if (kit::Same(key, QStringLiteral("Source"))) {
        job.sourceFolder = itemOfUrl(value);
    } else if (kit::Same(key, QStringLiteral("subfolder"))) {
        job.subfolder = value;
    } else if (kit::Same(key, QStringLiteral("within"))) {
        const int within = number(value);
        job.within = within >= 0 && within <= 3 ? within : 1;
    } else if (kit::Same(key, QStringLiteral("setOwner"))) {
        job.SetOwner = kit::Same(value, QStringLiteral("true"));
    } else if (kit::Same(key, QStringLiteral("name"))) {
        job.dName = value;
    }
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
    if (QFile::encodeName(whole).size() <= maxBytes)
        return whole;
    // Whole characters only, never half a pair nor half a "%25", "%2F" or "%00".
    QString fitted;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < whole.size();) {
        const qsizetype n = whole.at(i).isHighSurrogate() && i + 1 < whole.size() ? 2 : 1;
        const qsizetype more = QFile::encodeName(whole.mid(i, n)).size();
        if (bytes + more > maxBytes)
            break;
        fitted += whole.mid(i, n);
        bytes += more;
        i += n;
    }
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
            name += code == QLatin1String("%25")   ? QChar(u'%')
                    : code == QLatin1String("%00") ? QChar(u'\0')
                                                   : QChar(u'/');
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
    const QString folder = distributionsFolder();
    QDir().mkpath(folder);

    // Set files in their saved order, by the number in front (so 1000 comes after 999), then any others by name.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const qint64 na = setFileNumber(a);
        const qint64 nb = setFileNumber(b);
        return (na < 0 ? LLONG_MAX : na) < (nb < 0 ? LLONG_MAX : nb);
    });

    // What a killed save left aside is no job: it is neither read nor counted as this copy's to remove.
    names.removeIf([](const QString& name) { return kit::isAsideFileName(name); });
    kit::OwnEntries::read(folder, names);

    for (const QString& name : names) {
        kit::YieldToNextThread();
        kit::TextInputStream stream;
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFileInfo(path).isFile() || !stream.open(path, kit::Encoding::UTF8))
            continue;
        std::shared_ptr<DistributionObj> current; // key lines change only a job their own file started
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
                current->dName = nameFromSetFileName(name);
                current->savedFile = name;
                if (current->dName.isEmpty())
                    current->dName = QStringLiteral("Distribution ") + QString::number(rowsBefore + jobs.size());
                const int mode = number(value);
                current->copydelete = mode >= 0 && mode <= 2 ? mode : 0;
                jobs.append(current);
            } else if (current) {
                applyLine(*current, key, value);
            }
        }
    }
    return jobs;
}

bool DistWrite(const QList<std::shared_ptr<DistributionObj>>& jobs)
{
    const QString folder = distributionsFolder();
    QDir().mkpath(folder);
    const QDir dir(folder);
    QSet<QString> written;
    QStringList movedFrom;   // the files of jobs this save wrote under another name
    QSet<QString> stillHeld; // the files of jobs this save could not write (a hand-made file may hold two jobs)
    bool failed = false;
    QString reason;
    const qsizetype maxBytes = longestFileName(folder);
    for (int i = 0; i < jobs.size(); ++i) {
        DistributionObj& job = *jobs.at(i);
        const QString name = fittedSetFileName(i, job.dName, maxBytes);
        const bool shortened = name != setFileName(i, job.dName);
        if (kit::writeFileAside(folder + QLatin1Char('/') + name, setFileText(job, shortened), &reason)) {
            written.insert(name);
            kit::OwnEntries::wrote(folder, name);
            if (!job.savedFile.isEmpty() && job.savedFile != name)
                movedFrom.append(job.savedFile);
            job.savedFile = name;
        } else {
            failed = true;
            stillHeld.insert(job.savedFile);
        }
        kit::YieldToNextThread();
    }
    const auto remove = [&](const QString& entry) {
        const QString path = dir.filePath(entry);
        // A link goes as a link; a folder only when it is empty.
        const QFileInfo info(path);
        const bool gone = info.isDir() && !info.isSymLink() ? dir.rmdir(entry) : QFile::remove(path);
        if (gone)
            kit::OwnEntries::removed(folder, entry);
    };
    if (failed) {
        // The old files stay, but not those of jobs this save wrote again under a new number or a new name: each
        // file goes only when the job it held was saved under its new name.
        for (const QString& entry : std::as_const(movedFrom)) {
            const QFileInfo info(dir.filePath(entry));
            if (!written.contains(entry) && !stillHeld.contains(entry) && (info.isFile() || info.isSymLink()))
                remove(entry);
        }
        Module1::Alert(QStringLiteral("Unable to create the file."),
                       QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder +
                           QStringLiteral(" (") + reason + QStringLiteral(")"),
                       0, false);
        return false;
    }
    // Only the entries this copy read or wrote: a job another copy of the program saved here meanwhile stays.
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!written.contains(entry) && kit::OwnEntries::contains(folder, entry))
            remove(entry);
        kit::YieldToNextThread();
    }
    return true;
}

} // namespace distributortool
