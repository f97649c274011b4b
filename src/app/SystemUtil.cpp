#include "app/SystemUtil.h"

#include "kit/OSVersion.h"

namespace Module1 {

namespace {
int minorVersion()
{
    // Releases after 10.x count as newer than every 10.x release.
    const int major = kit::macMajorVersion();
    return major == 10 ? kit::macMinorVersion() : (major > 10 ? 99 : 0);
}
} // namespace

bool IsSnowLeopard()
{
    return minorVersion() > 5;
}

bool IsLion()
{
    return minorVersion() > 6;
}

bool IsYosemite()
{
    return minorVersion() > 9;
}

} // namespace Module1
