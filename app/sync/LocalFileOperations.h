#pragma once

#include <QDate>
#include <QString>

class SyncAction;

// The changes a sync action makes to the local disk. Each records its
// outcome in the action (except a successful backup, whose download records
// it) and returns whether it did its job.
class LocalFileOperations
{
public:
    static bool execDeleteLocalFile(SyncAction &action);
    // Moves the local file aside as a conflicted copy.
    static bool execBackupLocalFile(SyncAction &action);
    static bool execCreateLocalDir(SyncAction &action);
    // Only an empty folder, or one holding only deletable names.
    static bool execDeleteLocalDir(SyncAction &action);

    // "name(<host>'s conflicted copy <date>[ n]).suffix" for the given parts.
    static QString conflictedCopyName(const QString &fileName, const QString &hostName, const QDate &date,
                                      int counter);
};
