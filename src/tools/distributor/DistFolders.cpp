#include "tools/distributor/DistFolders.h"

#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "tools/distributor/DistScript.h"

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include <sys/stat.h>

namespace distributortool {

std::optional<QString> logHeader(int copydelete, const QString& sourcePath)
{
    const QString cr = QStringLiteral("\r");
    switch (copydelete) {
    case 0:
        return QStringLiteral("Copying ") + sourcePath + cr + QStringLiteral("to the following folders:") + cr + cr;
    case 1:
        return QStringLiteral("Deleting and copying ") + sourcePath + cr + QStringLiteral("to the following folders:") +
               cr + cr;
    case 2:
        return QStringLiteral("Deleting ") + sourcePath + cr + QStringLiteral("from the following folders:") + cr + cr;
    default:
        return std::nullopt;
    }
}

bool tableNames(int within, QSet<QString>* names)
{
    names->clear();
    if (within != 2 && within != 3)
        return true;
    const bool done = within == 2 ? Module1::ConcatenationShort() : Module1::Concatenation();
    if (!done)
        return false;
    const QStringList& column = within == 2 ? UsersModule::ASIPShort : UsersModule::username;
    for (int row = 1; row <= Module1::numofusers; ++row)
        if (const QString name = UsersModule::cell(column, row); !name.isEmpty())
            names->insert(kit::fileNameKey(name));
    return true;
}

kit::FolderItem chosenDestination(const kit::FolderItem& folder)
{
    const kit::FolderItem real = folder.resolved();
    return real.isValid() ? real : folder;
}

// The path of the folder the sub-path names in a destination folder: a sub-path typed without its leading "/" is
// still below that folder.
QString pathBelow(const QString& folder, const QString& subfolder)
{
    return folder + (subfolder.isEmpty() || subfolder.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           subfolder;
}

bool onlyRootsLink(const QString& path)
{
    struct stat st;
    const QByteArray link = kit::encodeFileName(path);
    if (::lstat(link.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != 0)
        return false;
    // The folders that hold it, as they really are: a link on the way is judged by the folders it leads through.
    const qsizetype slash = link.lastIndexOf('/');
    const QByteArray holder = slash <= 0 ? QByteArray("/") : link.left(slash);
    char real[PATH_MAX];
    if (!::realpath(holder.constData(), real))
        return false;
    for (std::string folder = real;;) {
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0)
            return false;
        if (folder == "/")
            return true;
        const std::size_t up = folder.rfind('/');
        folder = up == 0 ? std::string("/") : folder.substr(0, up);
    }
}

namespace {

// The folder at path as the system tells folders apart; a null identity when it cannot be looked at.
std::pair<dev_t, ino_t> identity(const QString& path)
{
    struct stat st;
    if (::stat(kit::encodeFileName(path).constData(), &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

} // namespace

FolderChoice chooseFolders(const kit::FolderItem& parent, int within, const QString& subfolder,
                           const QSet<QString>& names)
{
    FolderChoice choice;
    const auto accepts = [&](const QString& name) {
        switch (within) {
        case 0:
            return true;
        case 1:
            return !name.startsWith(QLatin1Char('.'));
        case 2:
        case 3:
            return names.contains(kit::fileNameKey(name));
        default:
            return false;
        }
    };
    const QList<kit::FolderItem> entries = parent.children();
    // The parent's own folders that are listed, and the targets of root's links listed so far: root's link to one of
    // them would serve it twice. Looked up only once a parent holds such a link.
    std::set<std::pair<dev_t, ino_t>> listed;
    bool listedKnown = false;
    const auto listedOnce = [&](const kit::FolderItem& target) {
        if (!listedKnown) {
            for (const kit::FolderItem& entry : entries)
                if (!entry.isSymlink() && entry.isFolder() && accepts(entry.name()))
                    listed.insert(identity(entry.posixPath()));
            listedKnown = true;
        }
        return listed.insert(identity(target.posixPath())).second;
    };
    for (const kit::FolderItem& entry : entries) {
        // A link another account could have made is no folder of the parent's own: served under its name the helper
        // would refuse it, and served under its target's name it would serve another entry (or one outside) twice.
        // It is named instead. Root's own link stands for its target, under its own name, once.
        // One look at the entry itself tells a link from a folder; only a link's target is looked at again.
        struct stat st;
        if (!accepts(entry.name()) || ::lstat(kit::encodeFileName(entry.posixPath()).constData(), &st) != 0) {
            kit::YieldToNextThread();
            continue;
        }
        const bool link = S_ISLNK(st.st_mode);
        const kit::FolderItem item = link ? entry.resolved() : entry;
        if (item.isValid() && (link ? item.isFolder() : S_ISDIR(st.st_mode))) {
            const QString shown = kit::shownFileName(entry.posixPath());
            if (link && !onlyRootsLink(entry.posixPath())) {
                choice.skippedLinks.append(shown);
            } else if (link && !listedOnce(item)) {
                choice.servedTwice.append(shown);
            } else {
                choice.l.append(quotedName(entry.name()));
                choice.LogFolder.append(pathBelow(kit::shownFileName(item.posixPath()), subfolder) + QLatin1Char('\r'));
            }
        }
        kit::YieldToNextThread();
    }
    return choice;
}

QString skippedLinkLine(const QString& path)
{
    return QStringLiteral("Skipped: ") + path + QStringLiteral(" is a link, not a folder") + QLatin1Char('\r');
}

QString servedTwiceLine(const QString& path)
{
    return QStringLiteral("Skipped: ") + path + QStringLiteral(" leads to a folder served already") + QLatin1Char('\r');
}

} // namespace distributortool
