#pragma once

#include <QString>

// The Mover's settings that outlast a run.
namespace MoverModule {

// The names of files or folders left out of a migration, separated by carriage returns; empty at start.
extern QString FolderExclusions;

// Gives every property its initial value.
void init();

} // namespace MoverModule
