#pragma once

#include "database/FileObject.h"
#include "sync/FilesafeObjectsTO_v2.h"
#include "sync/SyncAction.h"

#include <QString>

// The check made just before a remote action replaces or trashes an object:
// another device may have changed it since the plan. A new version, a file
// trash or a folder trash goes ahead only while the service still holds what
// the plan saw; otherwise the path waits for the next run, which sees both
// sides.
class RemoteCheck
{
public:
    // A new version, a file or folder trash, or the trash of an object that
    // one of the other type replaces.
    static bool isNeededFor(const SyncAction &action);

    // The listing of an object's path as a status map, keyed as the plan's
    // remote map is (relative to the synchronised remote folder).
    static FileObjectHash toStatusMap(const FilesafeObjectsTO_v2 &listing, const QString &remoteDir);

    // Empty when the object at path, and for a folder everything below it,
    // is still what the plan saw (plan: the plan's remote map); else what
    // differs, for the log and the user.
    static QString changes(const QString &path, const FileObjectHash &now, const FileObjectHash &plan);

private:
    static QString fileChanges(const FileObject &seen, const FileObject &now);
};
