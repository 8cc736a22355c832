#include "StorageReplacer.h"

#include "FdFile.h"
#include "Log.h"
#include "OpenFileTable.h"
#include "SysCallError.h"

#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace orbelin::daemon {

namespace {

// A next version: counts itself among the pending ones while it lives, and
// keeps the stored file's modification time as it was when it began.
class NextFile : public FdFile
{
public:
    NextFile(int fd, std::atomic<int> *pending, const timespec &mtime)
        : FdFile(fd)
        , storedMtime(mtime)
        , m_pending(pending)
    {
        m_pending->fetch_add(1, std::memory_order_acq_rel);
    }
    ~NextFile() override { m_pending->fetch_sub(1, std::memory_order_acq_rel); }

    const timespec storedMtime;

private:
    std::atomic<int> *m_pending;
};

FdFile &fdFileOf(BackingFile &file)
{
    auto *fd = dynamic_cast<FdFile *>(&file);
    if (!fd)
        throw SysCallError("Not a storage file of this drive", EIO);
    return *fd;
}

struct stat statOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw SysCallError("Stat of open file");
    return st;
}

// The folder and name the open file has now.
std::pair<std::string, std::string> nameOf(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0)
        throw SysCallError("Name of open file");
    if (static_cast<std::size_t>(n) >= buffer.size())
        throw SysCallError("Name of open file", ENAMETOOLONG);
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos)
        throw SysCallError("Name of open file", EIO);
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

int openFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw SysCallError("Open folder of storage file");
    return fd;
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What the stored file carries besides its content goes over to the next
// version: mode, owner, extended attributes, times set by hand.
void copyMetadata(int from, int to, const struct stat &stored, const timespec &mtimeAtStart)
{
    if (::fchmod(to, stored.st_mode & 07777) != 0)
        throw SysCallError("Mode of the next version");
    const struct stat next = statOf(to);
    if ((next.st_uid != stored.st_uid || next.st_gid != stored.st_gid)
        && ::fchown(to, stored.st_uid, stored.st_gid) != 0 && errno != EPERM)
        throw SysCallError("Owner of the next version");
    const ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length > 0) {
        std::vector<char> names(static_cast<std::size_t>(length));
        const ssize_t got = ::flistxattr(from, names.data(), names.size());
        for (ssize_t i = 0; i < got;) {
            const char *name = names.data() + i;
            i += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
            const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
            if (size < 0)
                continue;
            std::vector<char> value(static_cast<std::size_t>(size) + 1);
            const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
            if (read >= 0 && ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0) != 0)
                LOG_WARN("Unable to keep attribute {} of a changed file: {}", name, errno);
        }
    }
    // The content changed now, unless someone set the time since.
    timespec times[2] = {stored.st_atim, {0, UTIME_OMIT}};
    if (!sameTime(stored.st_mtim, mtimeAtStart))
        times[1] = stored.st_mtim;
    if (::futimens(to, times) != 0)
        throw SysCallError("Times of the next version");
}

std::string temporaryName()
{
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw SysCallError("No random bytes for a file name", EIO);
    std::string name = ".next-";
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name;
}

} // namespace

StorageReplacer::StorageReplacer(OpenFileTable *table, int fallbackFolder)
    : m_table(table)
    , m_fallbackFolder(fallbackFolder)
{
}

std::shared_lock<std::shared_mutex> StorageReplacer::holdNames()
{
    return std::shared_lock<std::shared_mutex>(m_names);
}

std::unique_ptr<BackingFile> StorageReplacer::create(BackingFile &current)
{
    const int currentFd = fdFileOf(current).fd();
    const struct stat stored = statOf(currentFd);
    // Any folder of that file system would do; the file's own is at hand,
    // unless it has been removed. A named file whose name cannot be found
    // could not be replaced: its change is refused now, not lost later.
    int folder = -1;
    try {
        folder = openFolder(nameOf(currentFd).first);
    } catch (const SysCallError &) {
        if (m_fallbackFolder < 0 || stored.st_nlink > 0)
            throw;
    }
    const int fd = ::openat(folder >= 0 ? folder : m_fallbackFolder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (fd < 0)
        throw SysCallError("Create the next version", error);
    std::unique_ptr<NextFile> next;
    try {
        next = std::make_unique<NextFile>(fd, &m_pending, stored.st_mtim);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::fchmod(fd, 0600) != 0)
        throw SysCallError("Mode of the next version");
    if (statOf(fd).st_dev != stored.st_dev)
        throw SysCallError("Next version on another file system", EXDEV);
    return next;
}

void StorageReplacer::replace(BackingFile &current, BackingFile &next, bool durable)
{
    const int currentFd = fdFileOf(current).fd();
    auto *nextFile = dynamic_cast<NextFile *>(&next);
    if (!nextFile)
        throw SysCallError("Not a next version of this drive", EIO);
    const int nextFd = nextFile->fd();
    copyMetadata(currentFd, nextFd, statOf(currentFd), nextFile->storedMtime);
    // Its content on disk before its name: a crash never shows the name
    // over content that was not written yet.
    if (::fdatasync(nextFd) != 0)
        throw SysCallError("Sync the next version");

    std::unique_lock<std::shared_mutex> names(m_names);
    const struct stat stored = statOf(currentFd);
    const struct stat replacement = statOf(nextFd);
    const auto storedKey = std::make_pair(stored.st_dev, stored.st_ino);
    const auto nextKey = std::make_pair(replacement.st_dev, replacement.st_ino);
    if (m_table)
        m_table->alias(storedKey, nextKey);
    int folder = -1;
    int named = -1;
    try {
        // A removed file keeps no name: its opens just go on with the new
        // content.
        if (stored.st_nlink > 0) {
            const auto where = nameOf(currentFd);
            folder = openFolder(where.first);
            struct stat there;
            if (::fstatat(folder, where.second.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0
                || there.st_dev != stored.st_dev || there.st_ino != stored.st_ino)
                throw SysCallError("Storage file not found under its name", EIO);
            const std::string source = "/proc/self/fd/" + std::to_string(nextFd);
            std::string temporary;
            for (int attempt = 0;; ++attempt) {
                temporary = temporaryName();
                if (::linkat(AT_FDCWD, source.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    break;
                if (errno != EEXIST || attempt == 8)
                    throw SysCallError("Link the next version");
            }
            if (::renameat(folder, temporary.c_str(), folder, where.second.c_str()) != 0) {
                const SysCallError error("Put the next version in place");
                ::unlinkat(folder, temporary.c_str(), 0);
                throw error;
            }
            // Opened by its name, the descriptor follows later renames (an
            // unnamed file's descriptor would keep its first, empty name).
            const int access = ::fcntl(currentFd, F_GETFL) & O_ACCMODE;
            named = ::openat(folder, where.second.c_str(), access | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            struct stat opened;
            if (named >= 0 && (::fstat(named, &opened) != 0 || opened.st_ino != replacement.st_ino)) {
                ::close(named);
                named = -1;
            }
        }
    } catch (...) {
        if (m_table)
            m_table->unalias(nextKey);
        if (folder >= 0)
            ::close(folder);
        throw;
    }
    if (m_table)
        m_table->retire(storedKey);
    // The descriptor's number stays, so no user of it has to change.
    const int result = ::dup3(named >= 0 ? named : nextFd, currentFd, O_CLOEXEC);
    const int error = errno;
    if (named >= 0)
        ::close(named);
    if (result < 0) {
        if (folder >= 0)
            ::close(folder);
        throw SysCallError("Reopen the changed file", error);
    }
    names.unlock();
    if (folder >= 0) {
        if (durable && ::fsync(folder) != 0)
            LOG_WARN("Unable to sync the folder of a changed file: {}", errno);
        ::close(folder);
    }
}

} // namespace orbelin::daemon
