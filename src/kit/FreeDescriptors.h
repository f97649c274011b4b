#pragma once

#include <dirent.h>
#include <sys/resource.h>

// The descriptors the process may still open: its open-file limit less those open now. A run that holds descriptors
// on several threads at once sizes itself by it, so that a process with few left still does all it was asked.
namespace kit {

inline long freeDescriptors()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1L << 20;
    long open = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            open += entry->d_name[0] != '.';
        ::closedir(fds);
    }
    return long(limit.rlim_cur) - open;
}

} // namespace kit
