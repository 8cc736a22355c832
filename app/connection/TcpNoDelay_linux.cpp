#include "connection/TcpNoDelay.h"

#include <cstdlib>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace TcpNoDelay {

void enableOnOpenSockets()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == own)
            continue;
        // One call per descriptor: it fails at once for anything but a TCP
        // socket (a file, a pipe, a local or UDP socket), where a stat and
        // a look at the socket's type and address cost a walk per request
        // more than a small upload's own work.
        int on = 0;
        socklen_t length = sizeof on;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && !on) {
            on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
    }
    ::closedir(dir);
}

} // namespace TcpNoDelay
