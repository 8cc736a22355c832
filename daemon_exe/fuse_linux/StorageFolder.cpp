/*
 * Turns drive paths into descriptors below one root folder, following no symbolic link on the way,
 * and keeps the mode the drive shows in an extended attribute while the stored entry stays
 * private. Opening tries a single openat2 call first; otherwise the path is split into a parent
 * folder, opened component by component if need be, and a last name for an *at call. Modes are
 * written to the attribute as octal text and read back into a caller's stat. The tightening walk
 * saves each mode before it narrows the entry. Process-wide flags remember that a newer system
 * call is unavailable, so later calls skip it.
 */
#include "StorageFolder.h"

#include "Log.h"
#include "SysCallError.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <vector>

namespace orbelin::daemon {

namespace {

// Only goes from false to true, so threads racing on it lose no more than a few extra failing
// calls.
std::atomic<bool> g_openat2Missing{false};

// Returns a new O_PATH descriptor that the caller must close, or -1 with errno set. In the walk,
// "a/b" opens a below root, then b below a, and closes a.
int openFolderBelow(int root, const std::string &relative)
{
    if (!g_openat2Missing.load()) {
        struct open_how how = {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        // A path longer than one call takes is walked as any other.
        if (errno != ENOSYS && errno != EPERM && errno != ENAMETOOLONG)
            return -1;
        // ENAMETOOLONG concerns this path alone, while the other two errors are taken as an answer
        // about the call itself and end its use for good.
        if (errno != ENAMETOOLONG)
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
        // After the last component this is size + 1, which ends the loop; "a//b" yields an empty
        // part between the slashes, skipped below.
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        // O_NOFOLLOW does not stop "..", so the walk refuses it outright, even where it would stay
        // below the root.
        if (part == "..") {
            if (current != root)
                ::close(current);
            errno = EACCES;
            return -1;
        }
        const int fd = ::openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved because the close below may overwrite errno.
        const int saved = errno;
        // The root belongs to the StorageFolder; only descriptors opened by this walk may be
        // closed.
        if (current != root)
            ::close(current);
        if (fd < 0) {
            errno = saved;
            return -1;
        }
        current = fd;
    }
    // Reached when each part was empty or ".". The duplicate lets the caller close the result as
    // in the other cases.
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
    // The moved-from entry keeps the number but no longer closes it, so the descriptor is closed
    // once.
    other.m_owned = false;
}

StorageFolder::Entry::~Entry()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

StorageFolder::StorageFolder(const std::string &path)
{
    // Not O_PATH: tighten() calls fchmod and fsetxattr on this descriptor, and both refuse an
    // O_PATH one.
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
    // Null counts as empty. "/a/b/" becomes "a/b", and "/" becomes "", which stands for the root.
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
    // RESOLVE_BENEATH alone would let "a/.." open the root; refusing it here gives the same answer
    // as resolve().
    if (p.substr(slash == std::string::npos ? 0 : slash + 1) == "..") {
        errno = EACCES;
        return -1;
    }
    if (!g_openat2Missing.load()) {
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
        // openat2 rejects a mode when the flags create nothing, where openat ignores it.
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, m_root, p.empty() ? "." : p.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        // EPERM does not set the flag here, as it may be about the file being opened and not about
        // the call.
        if (errno == ENOSYS)
            g_openat2Missing = true;
        else if (errno != EPERM && errno != ENAMETOOLONG)
            return -1;
        // EPERM may also be a filter refusing the call, ENAMETOOLONG a path
        // longer than one call takes: the way below decides.
    }
    try {
        const Entry entry = resolve(path);
        return ::openat(entry.dirFd(), entry.name(), flags | O_NOFOLLOW, mode);
    } catch (const SysCallError &e) {
        errno = e.errorCode;
        return -1;
    }
}

// "/a/b/c" opens "a/b" and returns it with the name "c"; "/c" only borrows the root descriptor, so
// that entry must not outlive this object. The last name is not looked up: it may be missing or a
// link, which the caller's own call has to deal with.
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

namespace {

const char kModeAttribute[] = "user.drive.mode";

#if defined(__x86_64__) || defined(__aarch64__)
// The attribute calls relative to a folder (kernel 6.13 on; one number on
// every architecture). Older kernels, and filters that refuse unknown
// calls, answer ENOSYS or EPERM: then the entry is opened for the call.
constexpr long kSetXattrAt = 463;
constexpr long kGetXattrAt = 464;
std::atomic<bool> g_xattrAtMissing{false};
#else
std::atomic<bool> g_xattrAtMissing{true};
#endif

// Handed to the kernel by address together with its size, so the order and widths of the fields (8
// + 4 + 4 bytes) must stay. The pointer travels as an integer.
struct XattrArgs
{
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

// Must directly follow the system call, since it reads errno. True sends the caller on to open the
// entry instead; other errors, such as ENODATA, are final answers and return false.
bool xattrAtMissing(long result)
{
    if (result >= 0 || (errno != ENOSYS && errno != EPERM))
        return false;
    g_xattrAtMissing = true;
    return true;
}

// Linux allows user attributes only on regular files and directories; entries of other types keep
// the mode of their stat.
bool hasOwnMode(mode_t type)
{
    return S_ISREG(type) || S_ISDIR(type);
}

// Opens an entry only to reach its attributes; -1 with errno.
int openEntry(int dirFd, const char *name, mode_t type)
{
    // The type comes from an earlier stat. Should a FIFO or a terminal have taken the name since,
    // O_NONBLOCK avoids a hang and O_NOCTTY avoids gaining a controlling terminal.
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (S_ISDIR(type))
        flags |= O_DIRECTORY;
    return ::openat(dirFd, name, flags);
}

// Octal text of at most 4 digits, nothing else.
void applyMode(const char *text, long length, struct stat *st)
{
    // A failed read, including an entry without the attribute, leaves st as it was.
    if (length < 0)
        return;
    unsigned mode = 0;
    bool valid = length >= 1 && length <= 4;
    for (long i = 0; valid && i < length; ++i) {
        valid = text[i] >= '0' && text[i] <= '7';
        // "750" runs through 7, 61 and 488, which is 0750.
        mode = mode * 8 + static_cast<unsigned>(text[i] - '0');
    }
    if (!valid) {
        LOG_WARN("Ignoring an unreadable drive mode of a storage entry");
        return;
    }
    // Four octal digits reach at most 07777, so the file type bits are never touched.
    st->st_mode = (st->st_mode & S_IFMT) | static_cast<mode_t>(mode);
}

// Returns the length without the terminating zero, and only that many bytes are stored: 0100644
// becomes "644" with length 3.
int modeText(mode_t mode, char (&text)[8])
{
    return std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode & 07777));
}

// Makes one entry private, keeping the mode the drive shows of it.
bool tightenEntry(int dirFd, const char *name, int fd, const struct stat &st)
{
    const mode_t wanted = StorageFolder::privateMode(st.st_mode);
    // An entry that is private already is neither written nor counted, so a repeated run changes
    // nothing.
    if ((st.st_mode & 07777) == wanted)
        return false;
    // Before the chmod, which would lose the old mode. Exclusive, so a mode kept earlier wins over
    // the storage mode; EEXIST therefore counts as kept.
    const int kept = fd >= 0 ? StorageFolder::keepMode(fd, st.st_mode, true)
                             : StorageFolder::keepModeAt(dirFd, name, st.st_mode, true);
    if (kept != 0 && kept != EEXIST)
        LOG_WARN("Drive mode of a storage entry not kept: {}", kept);
    // Private all the same: what the drive then shows is the lesser harm.
    const int result = fd >= 0 ? ::fchmod(fd, wanted) : ::fchmodat(dirFd, name, wanted, 0);
    if (result != 0) {
        LOG_WARN("Unable to make a storage entry private: {}", errno);
        return false;
    }
    return true;
}

// The entries below the folder open at folderFd, depth first; one
// descriptor per level.
std::size_t tightenBelow(int folderFd)
{
    std::size_t changed = 0;
    // folderFd may be an O_PATH descriptor, which cannot be listed, hence the second open.
    // fdopendir takes this one over, and closedir then closes it.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        LOG_WARN("Unable to list a storage folder to make it private: {}", errno);
        return 0;
    }
    std::vector<std::string> folders;
    while (const struct dirent *ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // Links are not followed and fail hasOwnMode(), so the walk cannot leave the storage
        // through one.
        if (::fstatat(folderFd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !hasOwnMode(st.st_mode))
            continue;
        // A folder gets its owner bits here before it is entered below, so one stored without them
        // can still be walked.
        if (tightenEntry(folderFd, ent->d_name, -1, st))
            ++changed;
        if (S_ISDIR(st.st_mode))
            folders.push_back(name);
    }
    ::closedir(dir);
    // Entered only after closedir, so the listing is not held open through the recursion.
    for (const std::string &name : folders) {
        const int fd = ::openat(folderFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        changed += tightenBelow(fd);
        ::close(fd);
    }
    return changed;
}

} // namespace

mode_t StorageFolder::privateMode(mode_t type)
{
    return S_ISDIR(type) ? kFolderMode : kFileMode;
}

void StorageFolder::showMode(int dirFd, const char *name, struct stat *st)
{
    if (!hasOwnMode(st->st_mode))
        return;
    char text[16];
#if defined(__x86_64__) || defined(__aarch64__)
    if (!g_xattrAtMissing.load()) {
        XattrArgs args = {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text)), sizeof text, 0};
        const long n = ::syscall(kGetXattrAt, dirFd, name, AT_SYMLINK_NOFOLLOW, kModeAttribute, &args, sizeof args);
        // A missing attribute ends here too: applyMode() gets the -1 and changes nothing.
        if (!xattrAtMissing(n)) {
            applyMode(text, n, st);
            return;
        }
    }
#endif
    const int fd = openEntry(dirFd, name, st->st_mode);
    if (fd < 0)
        return;
    const long n = ::fgetxattr(fd, kModeAttribute, text, sizeof text);
    ::close(fd);
    applyMode(text, n, st);
}

// fd must not be an O_PATH descriptor: fgetxattr would fail on it, and st would silently keep the
// storage mode.
void StorageFolder::showMode(int fd, struct stat *st)
{
    if (!hasOwnMode(st->st_mode))
        return;
    char text[16];
    applyMode(text, ::fgetxattr(fd, kModeAttribute, text, sizeof text), st);
}

int StorageFolder::keepMode(int fd, mode_t mode, bool exclusive)
{
    char text[8];
    const int length = modeText(mode, text);
    if (::fsetxattr(fd, kModeAttribute, text, static_cast<std::size_t>(length), exclusive ? XATTR_CREATE : 0) == 0)
        return 0;
    return errno == ENOTSUP ? EOPNOTSUPP : errno;
}

int StorageFolder::keepModeAt(int dirFd, const char *name, mode_t mode, bool exclusive)
{
    char text[8];
    const int length = modeText(mode, text);
#if defined(__x86_64__) || defined(__aarch64__)
    if (!g_xattrAtMissing.load()) {
        XattrArgs args = {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text)),
                          static_cast<std::uint32_t>(length), exclusive ? unsigned(XATTR_CREATE) : 0u};
        const long n = ::syscall(kSetXattrAt, dirFd, name, AT_SYMLINK_NOFOLLOW, kModeAttribute, &args, sizeof args);
        if (n == 0)
            return 0;
        if (!xattrAtMissing(n))
            return errno == ENOTSUP ? EOPNOTSUPP : errno;
    }
#endif
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // Checked before opening, so that a device or FIFO is not opened just to be refused an
    // attribute.
    if (!hasOwnMode(st.st_mode))
        return EOPNOTSUPP;
    const int fd = openEntry(dirFd, name, st.st_mode);
    if (fd < 0)
        return errno;
    const int result = keepMode(fd, mode, exclusive);
    ::close(fd);
    return result;
}

// The root is handled through its descriptor, as it has no parent folder and name here. Entries
// that fail are passed over, so the count does not show whether all are private.
std::size_t StorageFolder::tighten() const
{
    std::size_t changed = 0;
    struct stat st;
    if (::fstat(m_root, &st) == 0 && tightenEntry(-1, nullptr, m_root, st))
        ++changed;
    return changed + tightenBelow(m_root);
}

} // namespace orbelin::daemon
