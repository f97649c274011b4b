#pragma once

#include "kit/FolderItem.h"

#include <QColor>
#include <QString>
#include <QUrl>

#include <functional>

namespace kit {
class Window;
}

// Small shared utilities: release tests, help, reveal, Finder labels, path
// shortening, tree deletion and the directory-import log view.
namespace Module1 {

// Operating-system release tests, from the configured system version.
bool IsSnowLeopard(); // 10.6 or later
bool IsLion();        // 10.7 or later
bool IsYosemite();    // 10.10 or later

// Deletes the item; a folder with everything inside it, from its last entry
// to its first. A link is deleted as a link: the walk never enters it, so it
// cannot leave the tree. An entry that resists deletion is moved to the trash.
// Offers other workers a turn after each entry. True when the item is gone.
bool DeleteAnything(const kit::FolderItem& item);

// The collapsed (minimised) state of a window; setting only ever collapses.
bool GetWindowCollapsed(const kit::Window* window);
void SetWindowCollapsed(kit::Window* window, bool collapsed);

// Opens Resources/Help/index.htm in the web browser; an alert naming the page
// says so when it is missing or no launcher or browser would take it.
void OpenHelp();
// Shows the item at the path in the file manager; errors are ignored.
void RevealinFinder(const QString& path);

// How the program hands a web page, a help page or a folder to the desktop.
// Tests replace them to see what would have been opened.
using UrlOpener = std::function<void(const QUrl& url)>;
using Revealer = std::function<void(const QString& path)>;
void setUrlOpener(UrlOpener opener); // empty: the desktop's own
void setRevealer(Revealer revealer); // empty: the desktop's own
void openUrl(const QUrl& url);

// The Finder label table: numbers 0 to 7 with their names and colours.
QColor GetFinderColor(int label);                        // black for any other number
QString GetFinderColorName(int label);                   // empty for any other number
int GetFinderLabelNumberforColorName(const QString& name); // -1 "Don't change", 0 for unknown names

// The path shortened in its middle to about maximum characters; the last
// component always stays whole, after "…/".
QString TruncatePath(const QString& path, int maximum);

// Shows the newest directory-import log in the "Send to Server Log" tab of the
// Export tab and brings that tab forward; nothing changes when there is none.
void DisplayImportExportLog();
// The newest ".log" file of the folder (strictly newer replaces; among equal
// times the first in folder order wins); an invalid item when there is none.
kit::FolderItem newestImportLog(const kit::FolderItem& folder);

} // namespace Module1
