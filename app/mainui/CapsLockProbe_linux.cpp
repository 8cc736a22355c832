#include "mainui/CapsLockProbe.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

std::function<bool()> &overrideState()
{
    static std::function<bool()> state;
    return state;
}

// One connection of our own for the probe, opened on first use.
Display *probeDisplay()
{
    static Display *display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

void CapsLockProbe::setOverride(std::function<bool()> state)
{
    overrideState() = std::move(state);
}

// The XKB locked modifiers on X11; other platforms (offscreen, Wayland) give no state.
bool CapsLockProbe::isCapsLockOn()
{
    if (overrideState())
        return overrideState()();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    Display *display = probeDisplay();
    if (!display)
        return false;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    return (state.locked_mods & LockMask) != 0;
}
