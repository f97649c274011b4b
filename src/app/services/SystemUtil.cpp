#include "app/services/SystemUtil.h"

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"
#include "kit/CoopThread.h"
#include "kit/FinderLabels.h"
#include "kit/OSVersion.h"
#include "kit/Places.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Module1 {

namespace {

// The minor number of the system's version string, the only part the release tests read.
int minorVersion()
{
    int minor = 0;
    kit::parseVersionString(kit::operatingSystemVersionString(), nullptr, &minor, nullptr);
    return minor;
}

UrlOpener& urlOpenerSlot()
{
    static UrlOpener opener;
    return opener;
}

Revealer& revealerSlot()
{
    static Revealer revealer;
    return revealer;
}

// Lets the owner write into a real folder (not through a link), so that its
// entries can be removed: this system's form of clearing a locked flag.
void unlockFolder(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::chmod(QFile::encodeName(path).constData(), (st.st_mode & 07777) | S_IWUSR);
}

} // namespace

bool IsSnowLeopard()
{
    return minorVersion() > 5;
}

bool IsLion()
{
    return minorVersion() > 6;
}

bool IsYosemite()
{
    return minorVersion() > 9;
}

bool DeleteAnything(const kit::FolderItem& item)
{
    if (!item.isValid())
        return false;
    kit::FolderItem target = item;
    if (!target.exists() && !target.isSymlink())
        return true;
    // isFolder() answers about the entry itself: a link to a folder is no folder.
    if (target.isFolder()) {
        unlockFolder(target.path());
        // One listing, walked from the last entry to the first.
        const QList<kit::FolderItem> entries = target.children();
        for (qsizetype n = entries.size() - 1; n >= 0; --n) {
            DeleteAnything(entries.at(n));
            kit::YieldToNextThread();
        }
    }
    if (!target.remove() && (target.exists() || target.isSymlink()))
        target.moveToTrash();
    return !target.exists() && !target.isSymlink();
}

bool GetWindowCollapsed(const kit::Window* window)
{
    return window && window->isMinimized();
}

void SetWindowCollapsed(kit::Window* window, bool collapsed)
{
    if (window && collapsed)
        window->showMinimized();
}

void setUrlOpener(UrlOpener opener)
{
    urlOpenerSlot() = std::move(opener);
}

void setRevealer(Revealer revealer)
{
    revealerSlot() = std::move(revealer);
}

void openUrl(const QUrl& url)
{
    try {
        if (urlOpenerSlot())
            urlOpenerSlot()(url);
        else
            QDesktopServices::openUrl(url);
    } catch (...) {
    }
}

namespace {

// Help that could not be shown names its page, so that it can be opened by hand.
void helpNotOpened(const QString& index, const QString& why)
{
    Alert(QStringLiteral("Kavrelund Help could not be opened."),
          why + QStringLiteral("\n\nThe help page is ") + QDir::toNativeSeparators(index), 1, false);
}

// Hands the page to the desktop through the freedesktop launcher, which says
// later, by its exit status, whether a browser took it. Without the launcher
// the desktop services get their own try ($BROWSER, the desktop's opener).
// The launcher is left running when the program quits: a browser it started
// must not go with it.
void launchHelp(const QString& index)
{
    const QUrl url = QUrl::fromLocalFile(index);
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            helpNotOpened(index, QStringLiteral("No program to open web pages was found: the launcher xdg-open "
                                                "(package xdg-utils) is not installed and no browser is set."));
        return;
    }
    auto* process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded))});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, index, launcher](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        helpNotOpened(index, QStringLiteral("The launcher %1 could not be started.").arg(launcher));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, index, launcher](int code, QProcess::ExitStatus st) {
        if (st != QProcess::NormalExit || code != 0) {
            // The launcher's last line says why; the lines before it list every browser it tried.
            const QStringList lines =
                QString::fromLocal8Bit(process->readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const QString said = lines.isEmpty() ? QString() : lines.last().trimmed().left(500);
            QString why = QStringLiteral("The launcher %1 found no browser to show it (exit status %2).")
                              .arg(launcher)
                              .arg(st == QProcess::NormalExit ? code : -1);
            if (!said.isEmpty())
                why += QStringLiteral("\n") + said;
            helpNotOpened(index, why);
        }
        process->deleteLater();
    });
    process->start();
}

} // namespace

void OpenHelp()
{
    try {
        const QString index = QDir(kit::places::resourcesFolder()).filePath(QStringLiteral("Help/index.htm"));
        if (!QFileInfo(index).isFile()) {
            helpNotOpened(index, QStringLiteral("The help page is missing from the program's folder."));
            return;
        }
        if (urlOpenerSlot())
            openUrl(QUrl::fromLocalFile(index));
        else
            launchHelp(index);
    } catch (...) {
    }
}

void RevealinFinder(const QString& path)
{
    try {
        if (revealerSlot()) {
            revealerSlot()(path);
            return;
        }
        if (path.isEmpty() || !QFileInfo::exists(path))
            return;
        // The desktop's file manager shows the item selected when it offers
        // the file-manager service; the URI goes as one argument, no shell.
        const QString uri = QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                                                    .toEncoded(QUrl::FullyEncoded));
        const QString dbusSend = QStringLiteral("/usr/bin/dbus-send");
        // dbus-send splits array elements at commas; a URI with one goes to the folder instead.
        if (QFileInfo(dbusSend).isExecutable() && !uri.contains(QLatin1Char(','))) {
            QProcess::startDetached(dbusSend, {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                                               QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                               QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
            return;
        }
        openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    } catch (...) {
    }
}

QColor GetFinderColor(int label)
{
    return QColor(QRgb(kit::finderLabelColour(label)));
}

QString GetFinderColorName(int label)
{
    return kit::finderLabelName(label);
}

int GetFinderLabelNumberforColorName(const QString& name)
{
    if (name.compare(QLatin1String("Don't change"), Qt::CaseInsensitive) == 0)
        return -1;
    for (int i = 0; i < 8; ++i) {
        if (name.compare(kit::finderLabelName(i), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

QString TruncatePath(const QString& path, int maximum)
{
    if (path.length() <= maximum)
        return path;
    const QString tail = QLatin1Char('/') + path.section(QLatin1Char('/'), -1);
    const qsizetype keep = maximum - tail.length();
    const QString head = keep > 0 ? path.left(keep).trimmed() : QString();
    return head + QChar(0x2026) + tail;
}

kit::FolderItem newestImportLog(const kit::FolderItem& folder)
{
    kit::FolderItem newest;
    QDateTime newestTime;
    const int count = folder.count();
    for (int i = 1; i <= count; ++i) {
        // Links are resolved: a link to a log counts as that log.
        const kit::FolderItem entry = folder.item(i);
        kit::YieldToNextThread();
        if (!entry.name().contains(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        const kit::FolderItem file = entry.isSymlink() ? entry.resolved() : entry;
        if (!file.isValid() || file.isFolder())
            continue;
        const QDateTime time = file.modificationDate();
        if (!newest.isValid() || time > newestTime) {
            newest = file;
            newestTime = time;
        }
    }
    return newest;
}

void DisplayImportExportLog()
{
    const kit::FolderItem folder(kit::places::importExportLogFolder());
    if (!folder.isFolder())
        return;
    const kit::FolderItem log = newestImportLog(folder);
    if (!log.isValid())
        return;
    QFile file(log.path());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    MainWindowLink* link = mainwindow::get();
    if (!link)
        return;
    const MainControls& w = link->controls();
    w.SendtoServerLogTextArea()->setText(QString::fromUtf8(bytes));
    w.ExportTabPanel()->setValue(1);
}

} // namespace Module1
