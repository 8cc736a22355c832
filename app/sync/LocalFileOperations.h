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
    // Only a file that is still what the plan saw; a changed one stays.
    static bool execDeleteLocalFile(SyncAction &action);
    // Moves the local file aside as a conflicted copy.
    static bool execBackupLocalFile(SyncAction &action);
    static bool execCreateLocalDir(SyncAction &action);
    // Only an empty folder, or one holding only deletable names; names the
    // listing cannot decode and conflicted copies keep it.
    static bool execDeleteLocalDir(SyncAction &action);
    // Moves away the local object that an object of the other type replaces:
    // a folder as a deletion does, an unchanged file to the trash, a changed
    // one aside as a conflicted copy.
    static bool execRemoveReplacedLocal(SyncAction &action);
    // True when the local file still has the size and time the plan saw.
    static bool isAsPlanned(const SyncAction &action);

    // "name(<host>'s conflicted copy <date>[ n]).suffix" for the given parts,
    // at most maxBytes long in the file system's encoding: a long name loses
    // characters at the end of its base, never its suffix or the marker.
    static QString conflictedCopyName(const QString &fileName, const QString &hostName, const QDate &date,
                                      int counter, int maxBytes = defaultNameLimit);
    // The permission bits of a regular file; -1 for anything else.
    static int fileMode(const QString &path);
    // The longest name in bytes that the file system of the folder takes.
    static int nameLimit(const QString &folder);
    static const int defaultNameLimit = 255;
    // The text cut at a character boundary to at most maxBytes encoded.
    static QString shortenedToBytes(const QString &text, int maxBytes);
};
