#pragma once

#include <QString>

// Starts the client at the user's log-on through a freedesktop autostart
// entry in $XDG_CONFIG_HOME/autostart (reduced form).
class StartOnStartup
{
public:
    // True when the entry exists and starts this executable.
    static bool isEnabled();
    static bool enable();
    static bool disable();
    static QString entryPath();
};
