#include "RequestLoop.h"

#include <fuse_lowlevel.h>
#include <linux/fuse.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

namespace orbelin::daemon {

RequestLoop::RequestLoop(fuse_session *session, std::size_t maxThreads)
    : m_session(session)
    , m_maxThreads(maxThreads < 1 ? 1 : maxThreads)
{
}

RequestLoop::~RequestLoop()
{
    for (auto &t : m_threads) {
        if (t.joinable())
            t.join();
    }
}

bool RequestLoop::mayWait(const void *request, std::size_t length)
{
    if (!request || length < sizeof(fuse_in_header))
        return true;
    const auto *header = static_cast<const fuse_in_header *>(request);
    const auto *args = static_cast<const char *>(request) + sizeof(fuse_in_header);
    const std::size_t argLength = length - sizeof(fuse_in_header);
    switch (header->opcode) {
    case FUSE_READ:
    case FUSE_WRITE:
    case FUSE_FSYNC:
    case FUSE_FSYNCDIR:
    case FUSE_FLUSH:
    case FUSE_FALLOCATE:
    case FUSE_COPY_FILE_RANGE:
    case FUSE_LSEEK:
    case FUSE_SYNCFS:
        return true;
    case FUSE_SETATTR:
        // A size change may fill a gap.
        return argLength < sizeof(fuse_setattr_in)
            || (reinterpret_cast<const fuse_setattr_in *>(args)->valid & FATTR_SIZE) != 0;
    case FUSE_OPEN:
        // Emptying a file waits for the file's other users.
        return argLength < sizeof(fuse_open_in)
            || (reinterpret_cast<const fuse_open_in *>(args)->flags & O_TRUNC) != 0;
    case FUSE_CREATE:
        return argLength < sizeof(fuse_create_in)
            || (reinterpret_cast<const fuse_create_in *>(args)->flags & O_TRUNC) != 0;
    default:
        return false;
    }
}

void RequestLoop::touch()
{
    m_lastTouch.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool RequestLoop::quietFor(std::chrono::milliseconds span) const
{
    const std::chrono::steady_clock::duration last(m_lastTouch.load());
    return m_inHand.load() == 0
        && std::chrono::steady_clock::now().time_since_epoch() - last >= span;
}

int RequestLoop::run()
{
    touch();
    work();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    // Only the reading thread starts threads, after a request and before
    // it hands the reading on; the reading ends for good before any thread
    // leaves, so this list is complete.
    for (auto &t : threads)
        t.join();
    return m_error ? -1 : 0;
}

void RequestLoop::work()
{
    fuse_buf buffer = {};
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        while (m_reading && !m_exit) {
            ++m_idle;
            m_wake.wait(lock);
            --m_idle;
        }
        if (m_exit)
            break;
        m_reading = true;
        lock.unlock();
        bool handedOver = false;
        for (;;) {
            const int result = fuse_session_receive_buf(m_session, &buffer);
            if (result == -EINTR)
                continue;
            if (result <= 0 || fuse_session_exited(m_session)) {
                lock.lock();
                if (result < 0 && !m_exit) {
                    m_error = -result;
                    fuse_session_exit(m_session);
                }
                m_exit = true;
                m_reading = false;
                m_wake.notify_all();
                lock.unlock();
                break;
            }
            ++m_inHand;
            touch();
            const bool wait = (buffer.flags & FUSE_BUF_IS_FD) != 0
                || mayWait(buffer.mem, static_cast<std::size_t>(result));
            if (wait) {
                lock.lock();
                m_reading = false;
                if (m_idle > 0)
                    m_wake.notify_one();
                else if (m_threads.size() + 1 < m_maxThreads)
                    m_threads.emplace_back([this] { work(); });
                lock.unlock();
                handedOver = true;
            }
            fuse_session_process_buf(m_session, &buffer);
            touch();
            --m_inHand;
            if (handedOver)
                break;
        }
        lock.lock();
        if (m_exit)
            break;
    }
    lock.unlock();
    std::free(buffer.mem);
}

} // namespace orbelin::daemon
