#pragma once

#include "connection/ByteBlockQueue.h"
#include "connection/base/CipherCalculator.h"

#include <QByteArray>
#include <QIODevice>

#include <atomic>
#include <thread>

// Read-only device over the plain source of an upload: readers get the
// source's bytes AES-256-CBC encrypted, padding included, and size() is the
// exact encrypted length, so the body can be sent with a known length.
//
// A source larger than one block is read and encrypted by a worker thread
// that keeps a few blocks ahead of the reader: the network layer reads the
// body 16 KiB at a time on the window thread, which then only copies bytes.
class AesCryptDevice : public QIODevice
{
    Q_OBJECT
public:
    AesCryptDevice(const QByteArray &key, const QByteArray &iv, QIODevice *source, QObject *parent = nullptr);
    ~AesCryptDevice() override;

    bool isSequential() const override;
    bool open(OpenMode mode) override;
    void close() override;
    qint64 size() const override;
    // Only a rewind to the start is possible: the network layer rewinds the
    // body to send it again after a dropped connection.
    bool seek(qint64 pos) override;

    // Stops the worker, so that the source (and what it records) is no
    // longer touched; later reads fail unless the body was read whole.
    void stopReading();

    // The plain bytes read and encrypted per block; a source of at most
    // this size is encrypted on the reading thread.
    static constexpr int blockSize = 256 * 1024;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    qint64 drainPending(char *data, qint64 n, qint64 maxSize);
    // The next block of ciphertext (the padding with the last); false when
    // the source fails or ends before its announced length.
    bool produceBlock(QByteArray *block, bool *last);
    bool nextBlock(QByteArray *block, bool *last);
    void runWorker();
    void stopWorker();
    void restart();

    QIODevice *source;
    // Encrypted bytes not yet read, from pendingOffset on: taking bytes from
    // the front of a buffer would move the rest at every read.
    QByteArray pending;
    int pendingOffset = 0;
    QByteArray key;
    QByteArray iv;
    // Owned by the producer: the reader's thread, or the worker while it runs.
    CipherCalculator cipher;
    qint64 plainRead = 0;
    bool produced = false;
    // The reader's state.
    bool finished = false;
    bool failed = false;
    qint64 plainSize = 0;

    ByteBlockQueue queue{8LL * blockSize};
    std::thread worker;
    bool threaded = false;
    std::atomic<bool> stopRequested{false};
    // Set by the worker before it closes the queue.
    bool workerFailed = false;
};
