#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>

// Hands blocks of bytes from one thread to another, holding at most a given
// number of bytes: a transfer's worker reads, encrypts or writes ahead of
// the network without keeping a whole file in memory.
class ByteBlockQueue
{
public:
    explicit ByteBlockQueue(qint64 maxBytes);

    ByteBlockQueue(const ByteBlockQueue &) = delete;
    ByteBlockQueue &operator=(const ByteBlockQueue &) = delete;

    // Waits while the queue is full; false once the queue is closed or
    // aborted (the block is then dropped).
    bool push(QByteArray block);
    // Waits for a block; false once the queue is closed and empty, or
    // aborted.
    bool pop(QByteArray *block);
    // No more blocks come: the ones queued are still taken.
    void close();
    // Drops what is queued and wakes both sides for good.
    void abort();
    // Empty and open again, for a new pass.
    void reset();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_blocks;
    qint64 m_bytes = 0;
    const qint64 m_maxBytes;
    bool m_closed = false;
    bool m_aborted = false;
};
