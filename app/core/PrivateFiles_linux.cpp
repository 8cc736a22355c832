/*
 * Creates folders and files with owner-only modes and takes group and other access from those that
 * exist. makeFile() first relies on makeFolder(), while both tighten functions hand the mode
 * change of a file to restrict(). protectProfile() applies them to the settings, then the cache
 * folders, then the database. Modes are changed only where bits have to go, so repeated runs do no
 * harm.
 */
#include "core/PrivateFiles.h"

#include "core/AppLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// Group and other bits off; a link is left alone (its target may be anyone's).
void restrict(int dirFd, const char *name, mode_t keep)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
        return;
    // For a file with mode 0644 and keep 0700, the bits to remove are 0044, so the mode becomes
    // 0600. A file that is 0600 already needs no call.
    if ((st.st_mode & 07777 & ~keep) != 0 && ::fchmodat(dirFd, name, st.st_mode & keep, 0) != 0)
        qWarning("PrivateFiles: cannot restrict %s: %s", name, qPrintable(qt_error_string(errno)));
}

} // namespace

bool PrivateFiles::makeFolder(const QString &path)
{
    // The path is made absolute and clean so that each recursion below strips exactly one folder
    // name and ends at the first folder that exists.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makeFolder(parent))
        return false;
    // mkdir applies the umask, which can only take bits away from 0700.
    if (::mkdir(local(clean).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // EEXIST also comes when another process was faster or when a plain file has the name; this
    // check tells the two apart.
    return QFileInfo(clean).isDir();
}

bool PrivateFiles::makeFile(const QString &path)
{
    if (!makeFolder(QFileInfo(path).absolutePath()))
        return false;
    // Without O_TRUNC the content of an existing file stays. O_NOFOLLOW refuses a link as the last
    // part of the path, and O_NONBLOCK keeps the open from waiting on a named pipe.
    const int fd = ::open(local(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The mode given to open counts only for a new file, so an older one is corrected here,
    // through the descriptor that was just checked.
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return ok;
}

void PrivateFiles::tightenFile(const QString &path)
{
    restrict(AT_FDCWD, local(path).constData(), 0700);
}

void PrivateFiles::tightenFolder(const QString &path)
{
    const QByteArray folder = local(path);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // The mode changes only when the folder belongs to the effective user; the files in it are
    // gone through in either case.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    // closedir also closes the descriptor that fdopendir took over. Listing a duplicate leaves fd
    // usable for the calls relative to the folder.
    const int listFd = ::dup(fd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        struct stat file {};
        // The test for a regular file also leaves out subfolders and the entries "." and "..".
        if (::fstatat(fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode))
            restrict(fd, entry->d_name, 0700);
    }
    ::closedir(dir);
    ::close(fd);
}

void PrivateFiles::protectProfile(const AppLocations &locations, const QString &settingsFile)
{
    // The organisation's folders under the user's configuration and cache
    // folders are ours; the configuration folder itself (where the database
    // lies) is the user's and keeps its mode.
    const QString settingsFolder = QFileInfo(settingsFile).absolutePath();
    makeFolder(settingsFolder);
    tightenFolder(settingsFolder);
    makeFile(settingsFile);

    const QString cacheFolder = QFileInfo(locations.logFilePath()).absolutePath();
    makeFolder(cacheFolder);
    const QString organisationCache = QFileInfo(cacheFolder).absolutePath();
    // The folder above is tightened only when it bears the organisation's name; otherwise it may
    // be the cache folder that the user's other programs share.
    if (QFileInfo(organisationCache).fileName() == QCoreApplication::organizationName())
        tightenFolder(organisationCache);
    tightenFolder(cacheFolder);

    const QString database = locations.databaseFilePath();
    makeFolder(QFileInfo(database).absolutePath());
    // The suffixes name the files SQLite keeps beside a database. One that does not exist is
    // passed over, because fstatat fails in restrict().
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        tightenFile(database + QLatin1String(suffix));
}
