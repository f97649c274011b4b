#include "prefs/PresetFolders.h"

#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "kit/HeldFolder.h"
#include "kit/Places.h"

#include <sys/stat.h>

namespace {

bool startsWithText(const QString& name, const QString& prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

// The child called name of folder, created as a folder when missing.
kit::FolderItem folderIn(const kit::FolderItem& folder, const QString& name)
{
    kit::FolderItem item = folder.child(name);
    if (!item.exists())
        item.createAsFolder();
    return item;
}

// A link at the folder's name is the administrator's when it is the running account's, root's, or the owner's of
// the folder that holds it (the rule by which the kernel follows links in shared folders): then the folder it names
// is used. Anyone else's link is no folder of the program's: *refusal (when given) says whose it is.
bool linkOfTheAdministrator(const kit::FolderItem& item, QString* refusal)
{
    struct stat link;
    struct stat holder;
    if (::lstat(kit::encodeFileName(item.path()).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return false;
    const bool held = ::stat(kit::encodeFileName(item.parent().path()).constData(), &holder) == 0;
    if (kit::isAdministratorsLink(link.st_uid, held ? holder.st_uid : uid_t(-1)))
        return true;
    if (refusal)
        *refusal = kit::refusedLinkExplanation(item.path(), link.st_uid);
    return false;
}

bool usableFolder(const kit::FolderItem& item, QString* refusal)
{
    if (!item.isValid())
        return false;
    if (item.isFolder())
        return item.isWriteable();
    return linkOfTheAdministrator(item, refusal) && item.resolved().isFolder() && item.isWriteable();
}

} // namespace

namespace Module1 {

kit::FolderItem CreatePresetFolder(const QString& kind)
{
    const QString application = kit::places::applicationFolder();
    if (application.isEmpty())
        return kit::FolderItem();
    const kit::FolderItem preferences = folderIn(kit::FolderItem(application), QStringLiteral("Preferences"));
    return folderIn(preferences, kind + QStringLiteral(" Presets"));
}

} // namespace Module1

namespace PrefModule {

bool MakePreferencesFolder(kit::FolderItem* folder, QString* refusal)
{
    const QString application = kit::places::applicationFolder();
    if (application.isEmpty())
        return false;
    const kit::FolderItem preferences = folderIn(kit::FolderItem(application), QStringLiteral("Preferences"));
    if (folder)
        *folder = preferences;
    return usableFolder(preferences, refusal);
}

QDateTime OutdatedImportPresetLimit()
{
    return QDateTime(QDate(2011, 11, 8), QTime(23, 17, 11));
}

bool RemoveOldPresets()
{
    kit::FolderItem preferences;
    if (!MakePreferencesFolder(&preferences))
        return false;
    // Pruning is housekeeping: an "Import Presets" that cannot be written (or made) keeps what it holds, and the
    // start goes on; a preset that cannot be deleted stays.
    // The folder is listed through a link at its path; anything but a folder lists nothing to prune.
    const kit::FolderItem presets = folderIn(preferences, QStringLiteral("Import Presets"));
    const QDateTime limit = OutdatedImportPresetLimit();
    const QList<kit::FolderItem> items = presets.children();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        kit::FolderItem item = items.at(i);
        const QDateTime changed = item.modificationDate();
        if (startsWithText(item.name(), QStringLiteral("From 10.")) && changed.isValid() && changed < limit)
            item.remove();
        kit::YieldToNextThread();
    }
    return true;
}

void InstallPresets()
{
    const QString resources = kit::places::resourcesFolder();
    if (resources.isEmpty())
        return;
    const kit::FolderItem shipped = kit::FolderItem(resources).child(QStringLiteral("Presets"));
    if (!shipped.isFolder())
        return;
    kit::FolderItem preferences;
    MakePreferencesFolder(&preferences);
    if (!preferences.isValid())
        return;
    const kit::FolderItem exportPresets = folderIn(preferences, QStringLiteral("Export Presets"));
    const QList<kit::FolderItem> items = shipped.children();
    for (const kit::FolderItem& item : items) {
        if (startsWithText(item.name(), QStringLiteral("Update"))) {
            kit::FolderItem copy = item;
            copy.copyTo(exportPresets);
        }
        kit::YieldToNextThread();
    }
    for (const kit::FolderItem& item : items) {
        if (item.name().compare(QStringLiteral("*Kavrelund Word List"), Qt::CaseInsensitive) == 0) {
            kit::FolderItem copy = item;
            copy.copyTo(preferences);
        }
        kit::YieldToNextThread();
    }
}

} // namespace PrefModule
