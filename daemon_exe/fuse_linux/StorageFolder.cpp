#include "StorageFolder.h"

#include "SysCallError.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>

namespace orbelin::daemon {

namespace {

std::atomic<bool> g_openat2Missing{false};

int openFolderBelow(int root, const std::string &relative)
{
    if (!g_openat2Missing.load()) {
        struct open_how how = {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM)
            return -1;
        g_openat2Missing = true;
    }
    // One component at a time, none of them followed if it is a link.
    int current = root;
    std::size_t pos = 0;
    while (pos < relative.size()) {
        std::size_t next = relative.find('/', pos);
        if (next == std::string::npos)
            next = relative.size();
        const std::string part = relative.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (current != root)
                ::close(current);
            errno = EACCES;
            return -1;
        }
        const int fd = ::openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        if (current != root)
            ::close(current);
        if (fd < 0) {
            errno = saved;
            return -1;
        }
        current = fd;
    }
    if (current == root)
        return ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    return current;
}

} // namespace

StorageFolder::Entry::Entry(int dirFd, bool owned, std::string name)
    : m_fd(dirFd)
    , m_owned(owned)
    , m_name(std::move(name))
{
}

StorageFolder::Entry::Entry(Entry &&other) noexcept
    : m_fd(other.m_fd)
    , m_owned(other.m_owned)
    , m_name(std::move(other.m_name))
{
    other.m_owned = false;
}

StorageFolder::Entry::~Entry()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

StorageFolder::StorageFolder(const std::string &path)
{
    m_root = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0)
        throw SysCallError("Unable to open storage folder " + path);
}

StorageFolder::~StorageFolder()
{
    ::close(m_root);
}

namespace {

// The drive path relative to the root, without leading or trailing slashes.
std::string relativePath(const char *path)
{
    std::string p = path ? path : "";
    while (!p.empty() && p.front() == '/')
        p.erase(0, 1);
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    return p;
}

} // namespace

int StorageFolder::open(const char *path, int flags, mode_t mode) const
{
    const std::string p = relativePath(path);
    const std::size_t slash = p.rfind('/');
    if (p.substr(slash == std::string::npos ? 0 : slash + 1) == "..") {
        errno = EACCES;
        return -1;
    }
    if (!g_openat2Missing.load()) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, m_root, p.empty() ? "." : p.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if (errno == ENOSYS)
            g_openat2Missing = true;
        else if (errno != EPERM)
            return -1;
        // EPERM may also be a filter refusing the call: the way below decides.
    }
    try {
        const Entry entry = resolve(path);
        return ::openat(entry.dirFd(), entry.name(), flags | O_NOFOLLOW, mode);
    } catch (const SysCallError &e) {
        errno = e.errorCode;
        return -1;
    }
}

StorageFolder::Entry StorageFolder::resolve(const char *path) const
{
    std::string p = relativePath(path);
    if (p.empty())
        return Entry(m_root, false, ".");
    const std::size_t slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name == "..")
        throw SysCallError("Path leaves the storage folder", EACCES);
    if (slash == std::string::npos)
        return Entry(m_root, false, std::move(name));
    const int fd = openFolderBelow(m_root, p.substr(0, slash));
    if (fd < 0)
        throw SysCallError("Unable to open storage folder of " + p);
    return Entry(fd, true, std::move(name));
}

} // namespace orbelin::daemon
