#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct fuse_session;

namespace orbelin::daemon {

// Serves the kernel's requests on a few threads, one of which reads at a
// time. Quick requests (names, attributes, creating and removing entries)
// are answered by the reading thread itself, which then reads the next one:
// a caller that works one request after another always meets the same warm
// thread, instead of waking a different sleeping one each time. Before a
// request that may wait (contents, syncs, size changes), the reading is
// handed to another thread, so parallel callers still run in parallel.
class RequestLoop
{
public:
    RequestLoop(fuse_session *session, std::size_t maxThreads);
    ~RequestLoop();
    RequestLoop(const RequestLoop &) = delete;
    RequestLoop &operator=(const RequestLoop &) = delete;

    // Until the session ends; 0, or -1 after a failed read of the device.
    int run();

    // Whether no request has been in hand for at least that long.
    bool quietFor(std::chrono::milliseconds span) const;

    // Whether a request (the bytes read from the device) may wait for the
    // storage long enough to hold up others.
    static bool mayWait(const void *request, std::size_t length);

private:
    void work();
    void touch();

    fuse_session *m_session;
    const std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_reading = false;
    bool m_exit = false;
    int m_error = 0;
    std::size_t m_idle = 0;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_inHand{0};
    std::atomic<std::int64_t> m_lastTouch{0};
};

} // namespace orbelin::daemon
