#include "app/ZipModule.h"

namespace ZipModule {

QString curFilePath;

} // namespace ZipModule
