#pragma once

// Operating-system release tests, from the configured system version.
namespace Module1 {

bool IsSnowLeopard(); // 10.6 or later
bool IsLion();        // 10.7 or later
bool IsYosemite();    // 10.10 or later

} // namespace Module1
