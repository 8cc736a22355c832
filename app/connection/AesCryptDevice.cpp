/*
 * Serves a plain source as CBC ciphertext on demand: readData() hands out pending bytes and
 * refills them through nextBlock(), which either calls produceBlock() itself or pops what
 * runWorker() has put in the queue. That choice is made at the first block and holds until
 * restart(). While the worker runs, the source, the cipher and plainRead belong to it, so close()
 * and seek() join it before they touch the source. The cipher chains from block to block, so a
 * rewind has to begin again from the key and IV.
 */
#include "connection/AesCryptDevice.h"

#include <QtDebug>

#include <algorithm>
#include <cstring>

AesCryptDevice::AesCryptDevice(const QByteArray &key, const QByteArray &iv, QIODevice *source, QObject *parent)
    : QIODevice(parent)
    , source(source)
    , key(key)
    , iv(iv)
{
    // A refused key or IV does not stop open(); it shows as -1 from the first read.
    failed = !cipher.encryptInit(EVP_aes_256_cbc(), key, iv);
}

AesCryptDevice::~AesCryptDevice()
{
    close();
}

bool AesCryptDevice::isSequential() const
{
    return false;
}

bool AesCryptDevice::open(OpenMode mode)
{
    if (isOpen() || !source)
        return false;
    if ((mode & QIODevice::ReadOnly) && (mode & QIODevice::WriteOnly))
        return false;
    if (source->isOpen()) {
        // A source that is already open must have exactly the requested mode, flags included.
        if (source->openMode() != mode)
            return false;
    } else if (!source->open(mode)) {
        return false;
    }
    // The announced length is fixed when the upload starts.
    plainSize = source->size();
    plainRead = 0;
    return QIODevice::open(mode);
}

void AesCryptDevice::close()
{
    if (!isOpen())
        return;
    stopWorker();
    if (source)
        source->close();
    QIODevice::close();
}

qint64 AesCryptDevice::size() const
{
    const qint64 s = isOpen() ? plainSize : (source ? source->size() : 0);
    // Padding adds 1 to 16 bytes: a source of 15 bytes gives 16, one of 16 gives 32 and an empty
    // one gives 16.
    return (s / 16 + 1) * 16;
}

void AesCryptDevice::stopWorker()
{
    if (!worker.joinable())
        return;
    // The flag ends a worker that is between blocks, the abort one that waits in push(). The flag
    // is cleared only after the join, so that the next worker does not stop at once.
    stopRequested = true;
    queue.abort();
    worker.join();
    stopRequested = false;
}

void AesCryptDevice::stopReading()
{
    stopWorker();
    if (!finished)
        failed = true;
}

void AesCryptDevice::restart()
{
    stopWorker();
    // The queue is still aborted or closed from the last pass and would refuse new blocks.
    queue.reset();
    threaded = false;
    workerFailed = false;
    pending.clear();
    pendingOffset = 0;
    finished = false;
    produced = false;
    plainRead = 0;
}

bool AesCryptDevice::seek(qint64 pos)
{
    // Staying in place must not disturb the cipher or the pending bytes.
    if (pos == this->pos())
        return QIODevice::seek(pos);
    if (pos != 0 || !isOpen() || !source)
        return false;
    // The worker reads the source: it stops before the source moves.
    restart();
    if (!source->seek(0))
        return false;
    failed = !cipher.encryptInit(EVP_aes_256_cbc(), key, iv);
    return !failed && QIODevice::seek(0);
}

qint64 AesCryptDevice::drainPending(char *data, qint64 n, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize - n, pending.size() - pendingOffset);
    if (count > 0) {
        std::memcpy(data + n, pending.constData() + pendingOffset, static_cast<size_t>(count));
        pendingOffset += static_cast<int>(count);
    }
    // Also true when nothing was pending; a drained block is released before the next one is
    // fetched.
    if (pendingOffset == pending.size()) {
        pending.clear();
        pendingOffset = 0;
    }
    return n + count;
}

bool AesCryptDevice::produceBlock(QByteArray *block, bool *last)
{
    block->clear();
    // With 600000 plain bytes the blocks take 262144, 262144 and 75712 bytes; an empty source
    // skips the read and gives only the padding.
    if (plainRead < plainSize) {
        // Never read past the length announced by size(): a source that grows
        // during the upload must not make the body longer than announced.
        const qint64 want = std::min<qint64>(blockSize, plainSize - plainRead);
        QByteArray buffer(static_cast<int>(want), Qt::Uninitialized);
        qint64 got = 0;
        // A read may return less than asked, so it is repeated until the block is full or the
        // source gives nothing more.
        while (got < want) {
            const qint64 n = source->read(buffer.data() + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        plainRead += got;
        // A failed read, or a source that shrank, would send a body that
        // does not match its announced length.
        if (got < want)
            return false;
        if (!cipher.encryptUpdate(buffer))
            return false;
        *block = cipher.takeResult();
    }
    *last = plainRead >= plainSize;
    if (*last) {
        // The last block only once everything before it was handed out.
        if (!cipher.encryptFinal())
            return false;
        block->append(cipher.takeResult());
    }
    return true;
}

void AesCryptDevice::runWorker()
{
    for (;;) {
        if (stopRequested)
            return;
        QByteArray block;
        bool last = false;
        if (!produceBlock(&block, &last)) {
            workerFailed = true;
            queue.close();
            return;
        }
        if (!queue.push(std::move(block)))
            return;
        if (last) {
            queue.close();
            return;
        }
    }
}

bool AesCryptDevice::nextBlock(QByteArray *block, bool *last)
{
    if (!produced && !threaded && plainSize > blockSize) {
        threaded = true;
        worker = std::thread([this]() { runWorker(); });
    }
    produced = true;
    if (!threaded)
        return produceBlock(block, last);
    // After a false pop the join makes plainRead and workerFailed readable here. It runs once per
    // pass, because readData() asks for no block after the last one or after a failure.
    if (queue.pop(block)) {
        // The worker closes the queue right after the last block.
        *last = false;
        return true;
    }
    // Closed and empty: the end, or the worker's failure.
    worker.join();
    *last = true;
    block->clear();
    return !workerFailed;
}

qint64 AesCryptDevice::readData(char *data, qint64 maxSize)
{
    if (failed || !source)
        return -1;
    qint64 n = drainPending(data, 0, maxSize);
    while (n < maxSize && !finished) {
        QByteArray block;
        bool last = false;
        if (!nextBlock(&block, &last)) {
            qWarning("AesCryptDevice::readData: Source ended after %lld of %lld bytes",
                     static_cast<long long>(plainRead), static_cast<long long>(plainSize));
            failed = true;
            return -1;
        }
        finished = last;
        pending = block;
        pendingOffset = 0;
        n = drainPending(data, n, maxSize);
    }
    return n;
}

qint64 AesCryptDevice::writeData(const char *data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}
