#pragma once

#include <QString>

class AppLocations;

// The client's own files (settings, database, logs, dumps) are the user's
// alone: folders 0700 and files 0600 from the moment they exist, whatever the
// umask. The umask itself stays as the user set it, because downloads into
// synced folders must get the user's modes.
class PrivateFiles
{
public:
    // Creates the folder with every missing parent, each 0700. Folders that
    // exist already are left as they are: they may be the user's own.
    static bool makeFolder(const QString &path);
    // Creates the file 0600 (and its missing folders 0700) when it does not
    // exist, and takes group and other access from it when it does.
    static bool makeFile(const QString &path);
    // A folder of ours made by an earlier version: the folder becomes 0700 and
    // each plain file directly in it 0600. Links are not followed.
    static void tightenFolder(const QString &path);
    // Takes group and other access from one file when it exists.
    static void tightenFile(const QString &path);

    // At start, before anything is written: the settings file and the folders
    // and files of the log, the dumps and the database, also those that an
    // earlier version left readable by others.
    static void protectProfile(const AppLocations &locations, const QString &settingsFile);
};
