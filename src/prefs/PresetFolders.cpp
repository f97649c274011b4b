#include "prefs/PresetFolders.h"

#include "kit/CoopThread.h"
#include "kit/Places.h"

#include <QFileInfo>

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

bool usableFolder(const kit::FolderItem& item)
{
    if (!item.isValid() || !item.isFolder())
        return false;
    return QFileInfo(item.path()).isWritable();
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

bool MakePreferencesFolder(kit::FolderItem* folder)
{
    const QString application = kit::places::applicationFolder();
    if (application.isEmpty())
        return false;
    const kit::FolderItem preferences = folderIn(kit::FolderItem(application), QStringLiteral("Preferences"));
    if (folder)
        *folder = preferences;
    return usableFolder(preferences);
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
