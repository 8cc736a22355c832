/*
 * Connects to a Unix socket that belongs to the daemon's own user and moves bytes over it with
 * bounded waits. The constructor repeats the connection attempt while the socket is busy and
 * throws on other errors. From then on the connected flag decides whether reading and writing do
 * anything; once cleared it is not set again here, so a lost connection needs a new object.
 */
#include "UnixSocket.h"

#include "Log.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace orbelin::daemon {

int UnixSocket::connectOwned(const std::string &path)
{
    struct stat st;
    // lstat looks at the path itself, so a symbolic link to a socket is refused as well.
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        errno = EPERM;
        return -1;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // With >= there is room for the terminating zero copied below: the 108 bytes on Linux take a
    // path of at most 107.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // The constructor decides by errno whether to retry, so close must not change it.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    // The path may have changed between lstat and connect; the kernel's record of the peer settles
    // which user is at the other end.
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

UnixSocket::UnixSocket(const std::string &path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
    for (;;) {
        m_fd = connectOwned(path);
        if (m_fd >= 0)
            break;
        // Only EAGAIN is waited out; a missing socket (ENOENT), for one, throws at once.
        if (errno != EAGAIN)
            throw std::runtime_error("Unable to connect to pipe '" + path + "': " + std::to_string(errno));
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("Pipe " + path + " is busy");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    LOG_INFO("Unix socket is connected");
    connected = true;
}

UnixSocket::~UnixSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// False means either no data yet or a lost connection, told apart by connected. read is set only
// on true. maximum must be above 0, since a recv of 0 bytes would look like a closed connection.
bool UnixSocket::readData(char *buffer, std::size_t maximum, std::size_t &read)
{
    if (!connected)
        return false;
    pollfd p = {m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 50);
    if (ready < 0) {
        if (errno == EINTR)
            return false;
        LOG_ERROR("Socket failure: {}", errno);
        connected = false;
        return false;
    }
    if (ready == 0) {
        LOG_VERB("Peeked no data in pipe");
        return false;
    }
    // poll also reports a hangup as ready; recv then returns 0, handled below.
    const ssize_t n = ::recv(m_fd, buffer, maximum, MSG_DONTWAIT);
    if (n > 0) {
        LOG_VERB("Socket data read {}", n);
        read = static_cast<std::size_t>(n);
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    if (n == 0)
        LOG_INFO("Socket closed by the client");
    else
        LOG_ERROR("Socket failure: {}", errno);
    connected = false;
    return false;
}

// After false, part of the data may have been sent already, and the caller is not told how much.
bool UnixSocket::writeData(const char *buffer, std::size_t size)
{
    if (!connected)
        return false;
    // Bounded in time: a client that stops reading must not hold the
    // daemon (and with it a stop request and the mount) in a send.
    const auto deadline = std::chrono::steady_clock::now() + kSendTimeout;
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that could end the process.
        const ssize_t n = ::send(m_fd, buffer, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                LOG_ERROR("The client does not read; giving up the connection");
                connected = false;
                return false;
            }
            // The result is not needed: the loop tries to send again and checks the deadline,
            // which covers the whole call.
            pollfd p = {m_fd, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
            continue;
        }
        // A send may take only a part: after 4 of 10 bytes, the next round sends the remaining 6.
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace orbelin::daemon
