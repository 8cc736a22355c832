#pragma once

#include "connection/base/CipherCalculator.h"

#include <QByteArray>
#include <QIODevice>

// Read-only device over the plain source of an upload: readers get the
// source's bytes AES-256-CBC encrypted, padding included, and size() is the
// exact encrypted length, so the body can be sent with a known length.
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

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    qint64 drainPending(char *data, qint64 n, qint64 maxSize);

    QIODevice *source;
    // Encrypted bytes not yet read, from pendingOffset on: taking bytes from
    // the front of a buffer would move the rest at every read.
    QByteArray pending;
    int pendingOffset = 0;
    QByteArray key;
    QByteArray iv;
    CipherCalculator cipher;
    bool finished = false;
    bool failed = false;
    qint64 plainRead = 0;
    qint64 plainSize = 0;
};
