#pragma once

#include <QString>

// The Archiver's state that the main window shows.
namespace ZipModule {

// The file the Archiver is zipping now; empty while it is idle.
extern QString curFilePath;

} // namespace ZipModule
