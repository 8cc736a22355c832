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
    if (source)
        source->close();
    QIODevice::close();
}

qint64 AesCryptDevice::size() const
{
    const qint64 s = isOpen() ? plainSize : (source ? source->size() : 0);
    return (s / 16 + 1) * 16;
}

bool AesCryptDevice::seek(qint64 pos)
{
    if (pos == this->pos())
        return QIODevice::seek(pos);
    if (pos != 0 || !isOpen() || !source || !source->seek(0))
        return false;
    pending.clear();
    pendingOffset = 0;
    finished = false;
    plainRead = 0;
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
    if (pendingOffset == pending.size()) {
        pending.clear();
        pendingOffset = 0;
    }
    return n + count;
}

qint64 AesCryptDevice::readData(char *data, qint64 maxSize)
{
    if (failed || !source)
        return -1;
    qint64 n = drainPending(data, 0, maxSize);
    while (pending.isEmpty() && n < maxSize && plainRead < plainSize) {
        // Never read past the length announced by size(): a source that grows
        // during the upload must not make the body longer than announced.
        const qint64 want = std::min<qint64>({std::max<qint64>(maxSize - n, 16), plainSize - plainRead, qint64(1) << 20});
        QByteArray buffer(static_cast<int>(want), Qt::Uninitialized);
        const qint64 got = source->read(buffer.data(), want);
        if (got <= 0) {
            // A failed read, or a source that shrank, would send a body that
            // does not match its announced length.
            qWarning("AesCryptDevice::readData: Source ended after %lld of %lld bytes",
                     static_cast<long long>(plainRead), static_cast<long long>(plainSize));
            failed = true;
            return -1;
        }
        buffer.resize(static_cast<int>(got));
        plainRead += got;
        if (!cipher.encryptUpdate(buffer)) {
            failed = true;
            return -1;
        }
        pending = cipher.takeResult();
        n = drainPending(data, n, maxSize);
    }
    // The last block only once everything before it was handed out.
    if (plainRead >= plainSize && !finished && pending.isEmpty()) {
        if (!cipher.encryptFinal()) {
            failed = true;
            return -1;
        }
        pending = cipher.takeResult();
        finished = true;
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
