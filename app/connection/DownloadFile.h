#pragma once

#include "connection/ByteBlockQueue.h"
#include "connection/base/CipherCalculator.h"
#include "connection/DigestCalculator.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>

// Decrypts the body of a download as it arrives into a temporary file beside
// the destination. Destroyed without a successful rename(), it removes that file.
//
// Once a download has brought more than a block, a worker thread decrypts,
// digests and writes what arrives, a few blocks behind the network, so that
// the window thread only hands the bytes over.
class DownloadFile : public QObject
{
    Q_OBJECT
public:
    DownloadFile(const QString &pathTemplate, const QByteArray &key);
    ~DownloadFile() override;

    // ivHex: the 32 hex digits of the transfer header.
    bool open(const QByteArray &ivHex);
    bool update(const QByteArray &encrypted);
    // False on wrong padding, a partial block or a short write.
    bool finish();
    bool isOpen() const;
    qint64 size() const;
    bool rename(const QString &destination);

    // Digests the plain bytes as they are written, so that checking the
    // download needs no second pass over the file; set before open().
    void setDigest(const EVP_MD *digest);
    // The digest of everything written, once finish() succeeded.
    QByteArray digest() const { return m_digestValue; }

    // The bytes decrypted on the calling thread before the worker starts.
    static constexpr int inlineBytes = 256 * 1024;

private:
    bool writeOut(const char *where);
    bool process(const QByteArray &encrypted);
    void runWorker();
    void stopWorker();

    QString path;
    QByteArray key;
    CipherCalculator cipher;
    bool opened = false;
    QFile file;
    bool keep = false;
    bool created = false;
    std::unique_ptr<DigestCalculator> m_digest;
    QByteArray m_digestValue;

    qint64 received = 0;
    // Bytes gathered for the worker's next block.
    QByteArray batch;
    ByteBlockQueue queue{32LL * inlineBytes};
    std::thread worker;
    // Set by the worker before it aborts the queue.
    bool workerFailed = false;
};
