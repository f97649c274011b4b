/*
 * Hands out the application's pictures from a cache with one slot per Id. Each public accessor
 * passes its Id to picture(), which fills an empty slot from the file of the same index. A null
 * pixmap marks a slot as not loaded, so a failed load needs no flag of its own.
 */
#include "app/services/Pictures.h"

#include "kit/Places.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace apppictures {

namespace {

// Indexes both kFiles and the cache, so the order must match kFiles; Count stays last because it
// sizes both arrays.
enum Id { Import, Photo, Chevy, FolderMig, BpConsole, Zip, Wgm, Server, Help, AppIcon, Count };

constexpr std::array<const char*, Count> kFiles = {
    "importicon.png", "photoID.png",     "chevy-v8-cap.png", "folderMigicon.png", "bpconsole.png",
    "zip-icon.png",   "wgmicon.png",     "LionServer.png",   "Help-icon.png",     "Kavrelun64icon.png"};

std::array<QPixmap, Count>& cache()
{
    static std::array<QPixmap, Count> pictures;
    return pictures;
}

QPixmap picture(Id id)
{
    // A reference, so that load() fills the cache slot itself.
    QPixmap& kept = cache()[id];
    if (kept.isNull()) {
        const QDir resources(kit::places::resourcesFolder());
        if (resources.exists()) {
            const QString path = resources.filePath(QString::fromLatin1(kFiles[id]));
            if (QFileInfo(path).isFile())
                kept.load(path, "PNG");
        }
    }
    return kept;
}

} // namespace

QPixmap importicon() { return picture(Import); }
QPixmap photoID() { return picture(Photo); }
QPixmap chevyv8cap() { return picture(Chevy); }
QPixmap folderMigicon() { return picture(FolderMig); }
QPixmap bpconsole() { return picture(BpConsole); }
QPixmap zipicon() { return picture(Zip); }
QPixmap wgmicon() { return picture(Wgm); }
QPixmap LionServer() { return picture(Server); }
QPixmap Helpicon() { return picture(Help); }
QPixmap Kavrelun64icon() { return picture(AppIcon); }

void clearCache()
{
    for (QPixmap& p : cache())
        p = QPixmap();
}

} // namespace apppictures
