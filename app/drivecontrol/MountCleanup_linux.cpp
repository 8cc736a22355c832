/*
 * Detects and detaches a leftover FUSE mount. Detaching goes by the state of the folder, not by
 * the exit codes of the tools, so isMounted() is asked again after each attempt.
 */
#include "drivecontrol/MountCleanup.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

bool MountCleanup::isMounted(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statfs fs;
    // A dead mount answers ENOTCONN and counts as mounted; other errors, such as a missing folder,
    // count as not mounted.
    if (::statfs(path.constData(), &fs) != 0)
        return errno == ENOTCONN;
    struct stat self, parent;
    if (::stat(path.constData(), &self) != 0 || ::stat((path + "/..").constData(), &parent) != 0)
        return false;
    // A mounted root has another device number than the folder above it.
    return self.st_dev != parent.st_dev;
}

bool MountCleanup::detach(const QString &folder)
{
    if (!isMounted(folder))
        return true;
    // The set-uid helper works for every user; root may detach directly.
    const QString helper = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
    if (!helper.isEmpty())
        QProcess::execute(helper, {QStringLiteral("-u"), QStringLiteral("-z"), folder});
    if (isMounted(folder) && ::geteuid() == 0)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    const bool cleared = !isMounted(folder);
    if (!cleared)
        qWarning("Could not clear the mount at '%s'", qUtf8Printable(folder));
    return cleared;
}
