/*
 * Wraps a pthread read-write lock so that the standard lock guards can hold it, with failures to
 * lock thrown as std::system_error.
 */
#include "ReadWriteLock.h"

#include <cerrno>
#include <system_error>

namespace orbelin::daemon {

ReadWriteLock::ReadWriteLock()
{
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
#ifdef __GLIBC__
    // The default lets new readers pass a waiting writer.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
#endif
    const int result = pthread_rwlock_init(&m_lock, &attributes);
    // The attributes are needed only during init, so they are released before the result is
    // checked and also when it failed.
    pthread_rwlockattr_destroy(&attributes);
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "Unable to set up a file lock");
}

ReadWriteLock::~ReadWriteLock()
{
    pthread_rwlock_destroy(&m_lock);
}

void ReadWriteLock::lock()
{
    const int result = pthread_rwlock_wrlock(&m_lock);
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "Unable to lock a file");
}

void ReadWriteLock::unlock()
{
    pthread_rwlock_unlock(&m_lock);
}

void ReadWriteLock::lock_shared()
{
    int result;
    // Only the number of readers can run out; that passes.
    while ((result = pthread_rwlock_rdlock(&m_lock)) == EAGAIN) {
    }
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "Unable to lock a file");
}

void ReadWriteLock::unlock_shared()
{
    pthread_rwlock_unlock(&m_lock);
}

} // namespace orbelin::daemon
