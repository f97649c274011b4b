#include "tools/mover/MoverModule.h"

namespace MoverModule {

QString FolderExclusions;

void init()
{
    FolderExclusions.clear();
}

} // namespace MoverModule
