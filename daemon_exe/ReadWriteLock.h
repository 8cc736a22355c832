#pragma once

#include <pthread.h>

namespace orbelin::daemon {

// Many readers or one writer, for std::shared_lock and std::unique_lock. A
// waiting writer goes before readers that come after it, so that a file read
// without pause (read-ahead keeps several reads of one file in flight) cannot
// hold its writers off for good.
class ReadWriteLock
{
public:
    ReadWriteLock();
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock &) = delete;
    ReadWriteLock &operator=(const ReadWriteLock &) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    pthread_rwlock_t m_lock;
};

} // namespace orbelin::daemon
