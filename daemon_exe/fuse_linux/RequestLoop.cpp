/*
 * Reads the requests of a FUSE session and serves them on up to a set number of threads. While
 * callers come one at a time, a single thread reads and serves in turn, which saves thread
 * switches; once callers overlap, more threads read. A request that may block gives up the reading
 * role before it is served, and such requests are limited in total and by node, the surplus being
 * queued. run works on the calling thread too and returns when the session has ended and its
 * threads are joined. m_mutex guards the counters, sets and queue, and is released around reading
 * and serving.
 */
#include "RequestLoop.h"

#include <fuse_lowlevel.h>
#include <linux/fuse.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace orbelin::daemon {

namespace {
constexpr std::chrono::milliseconds kParallelSpan(10);
constexpr int kWakeSignal = SIGUSR2;
}

RequestLoop::RequestLoop(fuse_session *session, std::size_t maxThreads)
    : m_session(session)
    , m_maxThreads(maxThreads < 1 ? 1 : maxThreads)
{
}

RequestLoop::~RequestLoop()
{
    // run has already taken the threads over and joined them, so this list is normally empty here.
    for (auto &t : m_threads) {
        if (t.joinable())
            t.join();
    }
    // Left when the session ended; the kernel has dropped them.
    for (Queued &q : m_queued)
        std::free(q.buffer.mem);
}

// Decides whether one more request that may block can be served now, keeping a thread back for
// reading. With 8 threads at most 7 such requests run, and at most 6 (8 * 3 / 4) on one node, so a
// single busy file cannot take all the places. Needs m_mutex.
bool RequestLoop::mayStart(std::uint64_t node) const
{
    if (m_waiting + 1 >= m_maxThreads)
        return false;
    const auto it = m_waitingByNode.find(node);
    return it == m_waitingByNode.end() || it->second < std::max<std::size_t>(1, m_maxThreads * 3 / 4);
}

void RequestLoop::started(std::uint64_t node)
{
    ++m_waiting;
    ++m_waitingByNode[node];
}

void RequestLoop::ended(std::uint64_t node)
{
    --m_waiting;
    const auto it = m_waitingByNode.find(node);
    // Nodes at zero are removed, so the map holds just those with requests under way.
    if (it != m_waitingByNode.end() && --it->second == 0)
        m_waitingByNode.erase(it);
}

// Enter with the lock held and the node's request still counted; each round gives that count back,
// which may make room for a queued request. The lock is held again on return.
void RequestLoop::serveQueued(std::unique_lock<std::mutex> &lock, std::uint64_t node)
{
    for (;;) {
        ended(node);
        if (m_exit)
            return;
        auto it = m_queued.begin();
        // Takes the oldest request that may start, not simply the first: one whose node is at its
        // limit must not hold up those of other nodes.
        while (it != m_queued.end() && !mayStart(it->node))
            ++it;
        if (it == m_queued.end())
            return;
        Queued next = *it;
        m_queued.erase(it);
        node = next.node;
        started(node);
        lock.unlock();
        fuse_session_process_buf(m_session, &next.buffer);
        // The queue took the buffer's memory over from the reading thread, so it is freed here.
        std::free(next.buffer.mem);
        touch();
        --m_inHand;
        lock.lock();
    }
}

bool RequestLoop::mayWait(const void *request, std::size_t length)
{
    // Without a readable header the request is assumed to block, the cautious answer.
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
    // Called before m_inHand is lowered, so that the time is already fresh when quietFor sees the
    // count reach zero.
    m_lastTouch.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool RequestLoop::quietFor(std::chrono::milliseconds span) const
{
    const std::chrono::steady_clock::duration last(m_lastTouch.load());
    return m_inHand.load() == 0
        && std::chrono::steady_clock::now().time_since_epoch() - last >= span;
}

bool RequestLoop::isUnwaited(const fuse_buf &buffer, std::size_t length)
{
    // With FUSE_BUF_IS_FD the request sits in a pipe and mem holds no header to look at.
    if ((buffer.flags & FUSE_BUF_IS_FD) || length < sizeof(fuse_in_header))
        return false;
    // No caller is held up by these, so they neither count as a change of caller nor give up the
    // reading role.
    switch (static_cast<const fuse_in_header *>(buffer.mem)->opcode) {
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
        return true;
    default:
        return false;
    }
}

bool RequestLoop::parallel(std::int64_t now) const
{
    // With the last overlap at 100 ms, this is true at 109 ms and false from 110 ms on.
    return std::chrono::steady_clock::duration(now - m_lastParallel.load()) < kParallelSpan;
}

std::int64_t RequestLoop::now()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Needs m_mutex. An idle thread is preferred to a new one; the extra 1 stands for the thread in
// run, which is not in m_threads.
void RequestLoop::addReader()
{
    if (m_idle > 0)
        m_wake.notify_one();
    else if (m_threads.size() + 1 < m_maxThreads)
        m_threads.emplace_back([this] { work(); });
}

void RequestLoop::wakeReaders()
{
    // Threads still waiting for a request would wait for good. Woken until
    // none is left (one may just be going to wait).
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_reading.empty())
                return;
            // Threads leave m_reading under this same lock, so each one signalled here still
            // exists.
            for (const pthread_t thread : m_reading)
                ::pthread_kill(thread, kWakeSignal);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int RequestLoop::run()
{
    static std::once_flag handler;
    std::call_once(handler, [] {
        // Without SA_RESTART: the signal ends a thread's wait for a request.
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(kWakeSignal, &action, nullptr);
    });
    touch();
    work();
    std::vector<std::thread> threads;
    {
        // Swapped out under the lock but joined without it, since the threads need the mutex to
        // finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    // Threads are started by threads that read, and the last of them when
    // the reading ends; no thread leaves before, so this list is complete.
    for (auto &t : threads)
        t.join();
    return m_error ? -1 : 0;
}

void RequestLoop::work()
{
    fuse_buf buffer = {};
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // One reading thread while callers come one at a time; as many as
        // there are while they come in parallel.
        while (!m_exit && m_holders > 0 && !parallel(now())) {
            ++m_idle;
            m_wake.wait(lock);
            --m_idle;
        }
        if (m_exit)
            break;
        // m_holders counts threads with the reading role, including while they serve a request
        // themselves; m_inRead counts only those inside the receive call.
        ++m_holders;
        bool holding = true;
        while (holding) {
            ++m_inRead;
            m_reading.insert(::pthread_self());
            lock.unlock();
            int result;
            // Other signals may interrupt the read as well, so it is repeated unless the loop is
            // stopping.
            do {
                result = fuse_session_receive_buf(m_session, &buffer);
            } while (result == -EINTR && !m_stopping.load());
            lock.lock();
            --m_inRead;
            m_reading.erase(::pthread_self());
            if (result <= 0 || fuse_session_exited(m_session) || m_stopping.load()) {
                // An interruption is no failure, and after the exit has begun further errors are
                // not recorded.
                if (result < 0 && result != -EINTR && !m_exit) {
                    m_error = -result;
                    fuse_session_exit(m_session);
                }
                // The exchange lets just one thread start the waker, however many see the end at
                // once.
                if (!m_stopping.exchange(true))
                    m_threads.emplace_back([this] { wakeReaders(); });
                m_exit = true;
                m_wake.notify_all();
                break;
            }
            ++m_inHand;
            touch();
            const auto length = static_cast<std::size_t>(result);
            bool handOver = false;
            bool counted = false;
            std::uint64_t node = 0;
            if (buffer.flags & FUSE_BUF_IS_FD) {
                // The header cannot be read from a pipe, so the request is treated as one that may
                // block, though it is not counted.
                handOver = true;
            } else if (!isUnwaited(buffer, length)) {
                // A request of another caller (thread) than the last one:
                // callers work in parallel.
                const auto *header = static_cast<const fuse_in_header *>(buffer.mem);
                const std::uint32_t pid = header->pid;
                // Callers 7, 7, 9 mark an overlap at the 9; the idle threads are then woken to
                // read as well.
                if (m_lastCaller.exchange(pid) != pid) {
                    m_lastParallel.store(now());
                    if (m_idle > 0)
                        m_wake.notify_all();
                }
                handOver = mayWait(buffer.mem, length);
                if (handOver) {
                    node = header->nodeid;
                    if (!mayStart(node)) {
                        // Served when a thread comes free for it; this one
                        // reads on.
                        m_queued.push_back(Queued{node, buffer});
                        // The queue now owns the old memory; an empty buffer makes the library
                        // allocate anew instead of overwriting the queued request.
                        buffer = fuse_buf{};
                        continue;
                    }
                    started(node);
                    counted = true;
                }
            }
            // The role is given up before serving, so that a blocked request does not count as a
            // reader.
            if (handOver) {
                --m_holders;
                holding = false;
            }
            // Someone must read while this one is served.
            if (m_inRead == 0 && (handOver || parallel(now())))
                addReader();
            lock.unlock();
            fuse_session_process_buf(m_session, &buffer);
            touch();
            --m_inHand;
            lock.lock();
            if (counted)
                serveQueued(lock, node);
            if (m_exit)
                break;
            // Calm again: surplus readers give up the role one by one and wait, until one holder
            // is left.
            if (holding && m_holders > 1 && !parallel(now())) {
                --m_holders;
                holding = false;
            }
        }
        // Leaving while still in the role; after a hand-over the count has already been lowered.
        if (holding)
            --m_holders;
        if (m_exit)
            break;
    }
    lock.unlock();
    // The library allocated this memory on the first receive and the thread reused it for later
    // ones.
    std::free(buffer.mem);
}

} // namespace orbelin::daemon
