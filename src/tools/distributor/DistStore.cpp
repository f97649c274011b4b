#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/NumberedFiles.h"
#include "kit/Places.h"
#include "kit/TextStream.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <climits>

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

QByteArray setFileText(const DistributionObj& job)
{
    QStringList lines = {QStringLiteral("copydelete=") + QString::number(job.copydelete),
                         QStringLiteral("cpoptions=") + job.cpoptions};
    if (job.destinationFolder.isValid())
        lines.append(QStringLiteral("Destination=") + fileUrl(job.destinationFolder));
    if (job.sourceFolder.isValid())
        lines.append(QStringLiteral("Source=") + fileUrl(job.sourceFolder));
    lines += {QStringLiteral("subfolder=") + job.subfolder, QStringLiteral("within=") + QString::number(job.within),
              QStringLiteral("setOwner=") + (job.SetOwner ? QStringLiteral("True") : QStringLiteral("False"))};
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
    return QStringLiteral("%1-").arg(index, 3, 10, QLatin1Char('0')) + name;
}

QString nameFromSetFileName(const QString& fileName)
{
    const QString encoded =
        setFileNumber(fileName) >= 0 ? fileName.mid(fileName.indexOf(QLatin1Char('-')) + 1) : fileName.mid(4);
    QString name;
    name.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QString code = encoded.mid(i, 3);
        if (code == QLatin1String("%25") || code.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            name += code == QLatin1String("%25") ? QLatin1Char('%') : QLatin1Char('/');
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
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QSet<QString> written;
    bool failed = false;
    for (int i = 0; i < jobs.size(); ++i) {
        const QString name = setFileName(i, jobs.at(i)->dName);
        QSaveFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly) && file.write(setFileText(*jobs.at(i))) >= 0 && file.commit())
            written.insert(name);
        else
            failed = true;
        kit::YieldToNextThread();
    }
    if (failed) {
        // The old files stay, but not those of jobs this save wrote again under a new number.
        for (const QString& entry : kit::supersededFiles(before, written)) {
            if (QFileInfo(dir.filePath(entry)).isFile() || QFileInfo(dir.filePath(entry)).isSymLink())
                QFile::remove(dir.filePath(entry));
        }
        Module1::Alert(QStringLiteral("Unable to create the file."),
                       QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder, 0,
                       false);
        return false;
    }
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!written.contains(entry)) {
            const QString path = dir.filePath(entry);
            // A link goes as a link; a folder only when it is empty.
            const QFileInfo info(path);
            if (info.isDir() && !info.isSymLink())
                dir.rmdir(entry);
            else
                QFile::remove(path);
        }
        kit::YieldToNextThread();
    }
    return true;
}

} // namespace distributortool
