/*
 * Finds and controls FUSE mounts by path through the kernel's mount table and control files.
 * Unmounting calls umount2 directly as root and otherwise runs the fusermount3 helper. The device
 * number from the mount table serves two ends: whole, it selects the read-ahead setting; its minor
 * part is the connection id that waitingRequests and abortConnection take. Failures come back as
 * false or -1, while abortConnection reports nothing.
 */
#include "MountPoint.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orbelin::daemon::MountPoint {

namespace {

// Undoes the octal escapes of the mount table ("\040" for a blank).
std::string unescape(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash with fewer than three
        // characters after it is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool runUnmount(const std::string &path, bool lazy)
{
    if (::geteuid() == 0)
        return ::umount2(path.c_str(), (lazy ? MNT_DETACH : 0) | UMOUNT_NOFOLLOW) == 0;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // execlp returns only on failure; exit code 127 then makes the parent return false. The
        // "--" keeps a path that begins with a dash from being read as an option.
        if (lazy)
            ::execlp("fusermount3", "fusermount3", "-u", "-q", "-z", "--", path.c_str(), static_cast<char *>(nullptr));
        else
            ::execlp("fusermount3", "fusermount3", "-u", "-q", "--", path.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait. Without the retry, status would still be 0 and read as
    // success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The device ("major:minor") of the FUSE mount at the path, from the
// process's mount table without touching the mount itself; empty when none.
std::string deviceOf(const std::string &path)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    std::string found;
    while (std::getline(table, line)) {
        // id parent major:minor root mountpoint options ... - fstype source
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint))
            continue;
        // The number of optional fields before the dash varies, so the type is found by the
        // separator. Only four characters are compared, so subtypes such as "fuse.name" match too.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos || line.compare(dash + 3, 4, "fuse") != 0)
            continue;
        if (unescape(mountPoint) != path)
            continue;
        // The last one: a mount over an older one hides it.
        found = device;
    }
    return found;
}

} // namespace

bool isStale(const std::string &path)
{
    // statfs always reaches the file system; stat may answer from a cache.
    struct statfs st;
    // ENOTCONN is what a FUSE mount answers once its daemon is gone; any other error counts as not
    // stale.
    return ::statfs(path.c_str(), &st) != 0 && errno == ENOTCONN;
}

bool detach(const std::string &path)
{
    return runUnmount(path, true);
}

bool unmount(const std::string &path)
{
    return runUnmount(path, false);
}

long connectionId(const std::string &path)
{
    const std::string device = deviceOf(path);
    // "0:52" gives 52. An empty device has no colon and ends here as -1.
    const std::size_t colon = device.find(':');
    if (colon == std::string::npos)
        return -1;
    try {
        return std::stol(device.substr(colon + 1));
    } catch (const std::exception &) {
        return -1;
    }
}

bool setReadAhead(const std::string &path, unsigned kibibytes)
{
    const std::string device = deviceOf(path);
    if (device.empty() || device.find('/') != std::string::npos)
        return false;
    const std::string file = "/sys/class/bdi/" + device + "/read_ahead_kb";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = std::to_string(kibibytes);
    const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return done;
}

long waitingRequests(long id)
{
    // Accepts the -1 of a failed connectionId lookup and passes it on.
    if (id < 0)
        return -1;
    std::ifstream file("/sys/fs/fuse/connections/" + std::to_string(id) + "/waiting");
    long count = -1;
    if (!(file >> count))
        return -1;
    return count;
}

void abortConnection(long id)
{
    if (id < 0)
        return;
    const std::string file = "/sys/fs/fuse/connections/" + std::to_string(id) + "/abort";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The write makes the kernel drop the connection, so requests still waiting fail instead of
    // hanging.
    const ssize_t written = ::write(fd, "1", 1);
    (void)written;
    ::close(fd);
}

} // namespace orbelin::daemon::MountPoint
