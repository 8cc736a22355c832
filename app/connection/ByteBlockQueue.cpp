/*
 * Bounded hand-over between threads: push() waits for room, pop() waits for data, and one mutex
 * guards the whole state. Both sides wait on the same condition variable, so changes wake all
 * waiters. close() lets the queued blocks drain, while abort() overrides everything until reset().
 */
#include "connection/ByteBlockQueue.h"

ByteBlockQueue::ByteBlockQueue(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

bool ByteBlockQueue::push(QByteArray block)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // One block is always let in, however large, or a block above the
    // limit would wait for ever.
    m_changed.wait(lock, [this]() { return m_closed || m_aborted || m_blocks.empty() || m_bytes < m_maxBytes; });
    if (m_closed || m_aborted)
        return false;
    m_bytes += block.size();
    m_blocks.push_back(std::move(block));
    m_changed.notify_all();
    return true;
}

bool ByteBlockQueue::pop(QByteArray *block)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this]() { return m_aborted || m_closed || !m_blocks.empty(); });
    if (m_aborted || m_blocks.empty())
        return false;
    *block = std::move(m_blocks.front());
    m_blocks.pop_front();
    // The size is read from the destination, since the queued array was moved from.
    m_bytes -= block->size();
    m_changed.notify_all();
    return true;
}

void ByteBlockQueue::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void ByteBlockQueue::abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    m_blocks.clear();
    m_bytes = 0;
    m_changed.notify_all();
}

void ByteBlockQueue::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
    m_bytes = 0;
    m_closed = false;
    m_aborted = false;
}
