#pragma once

#include <QPixmap>
#include <QString>

// The application's pictures, PNG files in the bundle's Resources folder.
// Each is read on first use and kept for the life of the process; while its
// file is missing or unreadable the accessor gives a null picture and tries
// the file again at the next call.
namespace apppictures {

QPixmap importicon();
QPixmap photoID();
QPixmap chevyv8cap();
QPixmap folderMigicon();
QPixmap bpconsole();
QPixmap zipicon();
QPixmap wgmicon();
QPixmap LionServer();
QPixmap Helpicon();
QPixmap Kavrelun64icon();

// Forgets every kept picture (tests that change the Resources folder).
void clearCache();

} // namespace apppictures
