#pragma once

#include <QString>

// A daemon that had to be killed leaves its mount behind, dead: every call
// on the folder fails with "transport endpoint is not connected", and the
// next daemon could not mount there. This clears it.
class MountCleanup
{
public:
    // The folder is a mount point (alive or dead) of another file system
    // than its parent's.
    static bool isMounted(const QString &folder);
    // Lazily detaches the mount at folder; true when nothing is mounted
    // there afterwards.
    static bool detach(const QString &folder);
};
