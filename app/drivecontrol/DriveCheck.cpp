/*
 * Proves that a mounted drive works by using it: files and folders with random names are created,
 * written, read back, copied and deleted under the mount, and the last step looks for a written
 * file in the storage folder. The checks run in order and the first failure ends the run. What
 * they create is noted in two lists, one for files and one for folders, which the cleanup empties
 * whether or not the run passed. An entry must name only something made here, since the cleanup
 * deletes whatever is listed.
 */
#include "drivecontrol/DriveCheck.h"

#include "core/KeyDerivation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <exception>

DriveCheck::DriveCheck(const QString &mountFolder, const QString &storageFolder)
    : mount(mountFolder)
    , storage(storageFolder)
{
}

bool DriveCheck::run()
{
    // The root comes first because the later checks build their paths on it. Deletion is tried a
    // second time once files with content exist on the drive.
    const bool ok = checkRoot() && checkTouch() && checkDelete() && checkCreateFolder() && checkDeleteFolder()
                    && checkWrite() && checkWriteRead() && checkCopy() && checkDelete() && checkStorage();
    cleanUp();
    return ok;
}

void DriveCheck::cleanUp()
{
    for (const QString &file : qAsConst(createdFiles))
        QFile::remove(file);
    createdFiles.clear();
    for (const QString &folder : qAsConst(createdFolders))
        QDir(folder).removeRecursively();
    createdFolders.clear();
}

// The name starts with a slash so that it can be appended to either folder; the number runs from 0
// to 2147483646.
QString DriveCheck::testFileName()
{
    // The generator is shared by every thread; qrand's state is per thread.
    return QStringLiteral("/.vantorelTest%1").arg(QRandomGenerator::global()->bounded(0x7fffffff));
}

QByteArray DriveCheck::randomTestData(int lower, int upper)
{
    // Both bounds are included: for 1000 and 2000 the remainder by 1001 is 0 to 1000, which gives
    // lengths from 1000 to 2000.
    const int length = lower + int(QRandomGenerator::global()->bounded(0x7fffffff) % (upper - lower + 1));
    try {
        return randomBytes(length);
    } catch (const std::exception &) {
        // Test data need not be secret; any bytes prove the drive.
        QByteArray data(length, Qt::Uninitialized);
        for (char &c : data)
            c = char(QRandomGenerator::global()->bounded(256));
        return data;
    }
}

bool DriveCheck::checkRoot()
{
    const QFileInfo root(mount);
    if (!root.exists() || !root.isDir()) {
        qCritical("Root folder '%s' does not exist", qUtf8Printable(mount));
        return false;
    }
    if (!root.isReadable()) {
        qCritical("Root folder '%s' is not readable", qUtf8Printable(mount));
        return false;
    }
    return true;
}

bool DriveCheck::checkTouch()
{
    const QString path = mount + testFileName();
    QFile file(path);
    // New only: a test must never open a file of the user's.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCritical("Cannot open a single file");
        return false;
    }
    file.close();
    // Listed only after the exclusive open succeeded; listing a name that was already taken would
    // let the cleanup delete that file.
    createdFiles << path;
    const QFileInfo info(path);
    if (!info.exists()) {
        qCritical("Touched file does not exist");
        return false;
    }
    if (!info.isFile()) {
        qCritical("Touched file is not a file");
        return false;
    }
    if (!info.isReadable()) {
        qCritical("Touched file is not readable");
        return false;
    }
    if (!info.isWritable()) {
        qCritical("Touched file is not writable");
        return false;
    }
    if (info.isSymLink()) {
        qCritical("Touched file is a symlink");
        return false;
    }
    if (info.size() != 0) {
        qCritical("Touched file reports size %lld", info.size());
        return false;
    }
    return true;
}

bool DriveCheck::checkDelete()
{
    const QString path = mount + testFileName();
    QFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    file.close();
    if (opened)
        createdFiles << path;
    if (!opened || !QFileInfo::exists(path)) {
        qCritical("Unable to build file for deletion");
        return false;
    }
    if (!QFile::remove(path)) {
        qCritical("Unable to delete file");
        return false;
    }
    if (QFileInfo::exists(path)) {
        qCritical("File was not deleted");
        return false;
    }
    // Taken off the list only when the file is seen to be gone; after a failed deletion the
    // cleanup tries once more.
    createdFiles.removeOne(path);
    return true;
}

bool DriveCheck::checkCreateFolder()
{
    const QString path = mount + testFileName();
    // mkpath also succeeds for a folder that exists, so without this test a folder of the user's
    // could be listed and removed with its contents.
    if (QFileInfo::exists(path)) {
        qCritical("Could not create a folder");
        return false;
    }
    createdFolders << path;
    if (!QDir().mkpath(path)) {
        qCritical("Could not create a folder");
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        qCritical("Created folder does not exist");
        return false;
    }
    if (!info.isDir()) {
        qCritical("Created folder is not a directory");
        return false;
    }
    return true;
}

bool DriveCheck::checkDeleteFolder()
{
    const QString path = mount + testFileName();
    if (QFileInfo::exists(path)) {
        qCritical("Could not create a folder for deletion");
        return false;
    }
    createdFolders << path;
    if (!QDir().mkpath(path)) {
        qCritical("Could not create a folder for deletion");
        return false;
    }
    if (!QDir(path).removeRecursively()) {
        qCritical("Unable to delete folder");
        return false;
    }
    if (QFileInfo::exists(path)) {
        qCritical("Folder was not deleted");
        return false;
    }
    createdFolders.removeOne(path);
    return true;
}

bool DriveCheck::checkWrite()
{
    return writeTestFile(mount + testFileName(), randomTestData(1000, 2000));
}

bool DriveCheck::checkWriteRead()
{
    const QString path = mount + testFileName();
    const QByteArray data = randomTestData(1000, 2000);
    return writeTestFile(path, data) && readAndCompare(path, data);
}

bool DriveCheck::checkCopy()
{
    const QString source = mount + testFileName();
    const QByteArray data = randomTestData(1000, 2000);
    if (!writeTestFile(source, data))
        return false;
    const QString target = mount + testFileName();
    // The target is listed before the copy so that a partial copy is cleaned up too, which is only
    // allowed when nothing has this name yet.
    if (QFileInfo::exists(target)) {
        qCritical("Unable to copy file");
        return false;
    }
    createdFiles << target;
    if (!QFile::copy(source, target)) {
        qCritical("Unable to copy file");
        return false;
    }
    return readAndCompare(target, data);
}

bool DriveCheck::checkStorage()
{
    // One name serves both folders: the file written under the mount is expected under the same
    // name in the storage. Only its presence is tested there, not its content.
    const QString name = testFileName();
    if (!writeTestFile(mount + name, randomTestData(1000, 2000)))
        return false;
    if (!QFileInfo::exists(storage + name)) {
        qCritical("Stored file is not written through to the storage.");
        return false;
    }
    return true;
}

bool DriveCheck::writeTestFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCritical("Unable to open file for writing");
        return false;
    }
    createdFiles << path;
    const qint64 written = file.write(data);
    // Closing flushes buffered bytes, so the size read below is taken after they were handed to
    // the drive.
    file.close();
    // A write error returns -1, which differs from the data size as well, so it is caught here
    // together with a short write.
    if (written != data.size()) {
        qCritical("Written %lld bytes out of %d", written, data.size());
        return false;
    }
    const qint64 size = QFileInfo(path).size();
    if (size != data.size()) {
        qCritical("Size of file written is %lld bytes instead of %d", size, data.size());
        return false;
    }
    return true;
}

bool DriveCheck::readAndCompare(const QString &path, const QByteArray &expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("Unable to open file for reading");
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    if (data == expected)
        return true;
    // Equal sizes are needed below, where one index reads both arrays.
    if (data.size() != expected.size()) {
        qCritical("Read back %d bytes instead of %d", data.size(), expected.size());
        return false;
    }
    // The count and the first position help to tell a single bad byte from a damaged range:
    // differences at bytes 10 and 12 are logged as 2 and 10.
    int differing = 0;
    int first = -1;
    for (int i = 0; i < data.size(); ++i) {
        if (data.at(i) != expected.at(i)) {
            if (first < 0)
                first = i;
            ++differing;
        }
    }
    qCritical("Data read back from file differs at %d bytes from %d (first diff at byte %d)", differing,
              expected.size(), first);
    return false;
}
