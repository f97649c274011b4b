#pragma once

#include "kit/FolderItem.h"

#include <QPixmap>

class DistributionObj;
class QMimeData;
struct DistPictures;

// The pictures of the Distributor's wells.
namespace distributortool::ui {

// The item's 32-pixel icon with its transparency; the desktop's icon for files or folders where the item has no
// icon of its own.
QPixmap itemIcon(const kit::FolderItem& item);
// The empty well: a grey rounded outline cut into dashes by white lines at an 8-pixel pitch, 32 x 32.
QPixmap emptyWellPicture();
// The first file or folder a drag carries; an invalid item when it carries none.
kit::FolderItem firstDroppedItem(const QMimeData* data);
// The job's pictures, made empty on first use.
DistPictures& picturesOf(DistributionObj& job);

} // namespace distributortool::ui
