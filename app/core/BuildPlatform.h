#pragma once

// The platform this client is built for: 1 macOS, 2 Windows, anything else
// another desktop. It picks platform wording (the file manager's name) and
// whether the menus go to an application-wide menu bar.
constexpr int buildPlatform = 3;
constexpr const char *buildPlatformName = "linux";

inline const char *fileManagerName()
{
    return buildPlatform == 1 ? "Finder" : buildPlatform == 2 ? "Explorer" : "File Manager";
}
