#pragma once

#include "kit/ui/Window.h"

// The "OS X Users Setup" window: the batch settings of the users export, shown modally from "Setup…".
class MacOSXSSetup : public kit::Window
{
    Q_OBJECT
public:
    MacOSXSSetup();

    // The one window, created on first reference and gone once closed.
    static MacOSXSSetup& instance();
    static MacOSXSSetup* existing();
};
