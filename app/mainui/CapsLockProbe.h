#pragma once

#include <functional>

// Whether Caps Lock is locked on the keyboard the client's windows use.
class CapsLockProbe
{
public:
    static bool isCapsLockOn();
    // Tests give the state instead of the display server; an empty function restores the probe.
    static void setOverride(std::function<bool()> state);
};
