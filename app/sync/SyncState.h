#pragma once

#include "database/FileObject.h"

#include <QString>

// Turns the local folder of a sync setting into the local status map: one
// FileObject per file and folder below it, keyed by its normalised
// relative path. Symbolic links are left out, hidden entries kept.
class SyncState
{
public:
    static const int maxDepth = 50;

    // ok (when given) tells a usable base folder apart from a missing or
    // unreadable one: both give an empty map, but only the first means
    // that the folder is really empty.
    FileObjectHash scan(const QString &baseDir, bool *ok = nullptr);

private:
    void walk(const QString &absoluteDir, const QString &prefix, const QString &diskPrefix, int depth,
              FileObjectHash &result);
};
