#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fuse_lowlevel.h>

namespace orbelin::daemon {

// Serves the kernel's requests on a few threads. While one caller works
// alone, one thread reads: it answers quick requests (names, attributes,
// creating and removing entries) itself and reads the next one, so that the
// caller always meets the same warm thread instead of waking a different
// sleeping one each time; before a request that may wait (contents, syncs,
// size changes) it hands the reading to another thread. While requests of
// several callers come in turns, every thread reads, so that they are
// served in parallel. Requests that may wait take at most all threads but
// one, and those on one file at most three quarters of them; the others
// wait in a queue, so that one busy file cannot hold up the whole drive.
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
    // Ends the waits of threads still reading once the loop has ended.
    void wakeReaders();
    // Requests that nobody waits for (forgets, releases).
    static bool isUnwaited(const fuse_buf &buffer, std::size_t length);
    static std::int64_t now();
    bool parallel(std::int64_t now) const;
    // Gets one more thread reading; with the lock held.
    void addReader();
    // Whether a request that may wait on that file may start now; with
    // the lock held.
    bool mayStart(std::uint64_t node) const;
    // Counts a request that may wait as started or ended; with the lock held.
    void started(std::uint64_t node);
    void ended(std::uint64_t node);
    // After a request that may wait on node: serves the queued requests
    // that may start now until none is left; with the lock held.
    void serveQueued(std::unique_lock<std::mutex> &lock, std::uint64_t node);

    struct Queued
    {
        std::uint64_t node;
        fuse_buf buffer;
    };

    fuse_session *m_session;
    const std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Threads that read, or serve what they read and then read on.
    std::size_t m_holders = 0;
    // Threads inside a read of the device.
    std::size_t m_inRead = 0;
    std::set<pthread_t> m_reading;
    std::atomic<bool> m_stopping{false};
    bool m_exit = false;
    int m_error = 0;
    std::size_t m_idle = 0;
    // Requests that may wait: in service, in all and by file, and waiting.
    std::size_t m_waiting = 0;
    std::map<std::uint64_t, std::size_t> m_waitingByNode;
    std::deque<Queued> m_queued;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_inHand{0};
    std::atomic<std::int64_t> m_lastTouch{0};
    std::atomic<std::uint32_t> m_lastCaller{0};
    std::atomic<std::int64_t> m_lastParallel{std::numeric_limits<std::int64_t>::min() / 2};
};

} // namespace orbelin::daemon
