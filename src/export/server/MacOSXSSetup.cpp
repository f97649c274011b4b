/*
 * Hands out the one set-up window; both accessors go through the same kit::ImplicitInstance.
 */
#include "export/server/MacOSXSSetup.h"

MacOSXSSetup::MacOSXSSetup() = default;

MacOSXSSetup& MacOSXSSetup::instance()
{
    return kit::ImplicitInstance<MacOSXSSetup>::get();
}

MacOSXSSetup* MacOSXSSetup::existing()
{
    return kit::ImplicitInstance<MacOSXSSetup>::existing();
}
