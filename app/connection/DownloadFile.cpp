/*
 * Turns encrypted pieces into a decrypted file: open() prepares the cipher and a temporary file,
 * update() takes the pieces in order, finish() handles the padding and rename() moves the result
 * into place. Early pieces go through process() on the caller's thread; later ones are batched and
 * queued for runWorker(). Once started, the worker alone uses the cipher, the digest and the file
 * until it is joined.
 */
#include "connection/DownloadFile.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtDebug>

DownloadFile::DownloadFile(const QString &pathTemplate, const QByteArray &key)
    : path(pathTemplate)
    , key(key)
{
}

DownloadFile::~DownloadFile()
{
    // The worker writes to the file, so it must end before the file is closed and removed.
    stopWorker();
    if (file.isOpen())
        file.close();
    if (!keep && created)
        QFile::remove(path);
}

bool DownloadFile::open(const QByteArray &ivHex)
{
    if (opened || ivHex.size() != 32)
        return false;
    // A value with non-hex characters would decode short; refuse it like a
    // value of the wrong length.
    static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!hexOnly.match(QString::fromLatin1(ivHex)).hasMatch())
        return false;
    const QByteArray iv = QByteArray::fromHex(ivHex);
    if (!cipher.decryptInit(EVP_aes_256_cbc(), key, iv))
        return false;

    QTemporaryFile temporary(path);
    // Only the unique name is wanted from QTemporaryFile; the file must outlive this object,
    // because it is reopened below under that name.
    temporary.setAutoRemove(false);
    if (!temporary.open())
        return false;
    path = temporary.fileName();
    created = true;
    temporary.close();

    file.setFileName(path);
    if (!file.open(QIODevice::Append))
        return false;
    opened = true;
    return true;
}

void DownloadFile::setDigest(const EVP_MD *digest)
{
    m_digest.reset(digest ? new DigestCalculator(digest) : nullptr);
}

bool DownloadFile::writeOut(const char *where)
{
    const QByteArray plain = cipher.takeResult();
    // No output yet is not an error.
    if (plain.isEmpty())
        return true;
    if (m_digest)
        m_digest->update(plain);
    const qint64 written = file.write(plain);
    if (written != plain.size()) {
        qWarning("DownloadFile::%s: Invalid write to %s: return value %d, expected %d", where,
                 QFile::encodeName(path).constData(), static_cast<int>(written), plain.size());
        return false;
    }
    return true;
}

bool DownloadFile::process(const QByteArray &encrypted)
{
    return cipher.decryptUpdate(encrypted) && writeOut("update");
}

void DownloadFile::runWorker()
{
    QByteArray block;
    while (queue.pop(&block)) {
        if (!process(block)) {
            workerFailed = true;
            // Wakes a caller waiting in push(), which then returns false.
            queue.abort();
            return;
        }
    }
}

void DownloadFile::stopWorker()
{
    if (!worker.joinable())
        return;
    queue.abort();
    worker.join();
}

bool DownloadFile::update(const QByteArray &encrypted)
{
    if (!opened)
        return false;
    received += encrypted.size();
    // With pieces of 16 KiB the first 16 are decrypted here. The 17th starts the worker, and
    // pieces 17 to 32 form its first block.
    if (!worker.joinable() && received <= inlineBytes)
        return process(encrypted);
    if (!worker.joinable())
        worker = std::thread([this]() { runWorker(); });
    // The network hands over pieces of a few KiB: gathered into blocks, the
    // worker is woken once a block instead of once a piece.
    batch.append(encrypted);
    // True means only that the bytes were gathered; a decryption or write error shows at a later
    // push or in finish().
    if (batch.size() < inlineBytes)
        return true;
    // Refused only once the worker failed.
    const bool queued = queue.push(batch);
    batch = QByteArray();
    return queued;
}

bool DownloadFile::finish()
{
    if (!opened)
        return false;
    if (worker.joinable()) {
        if (!batch.isEmpty() && !queue.push(batch))
            return false;
        batch = QByteArray();
        // Closing rather than aborting lets the worker drain the queue; after the join the cipher
        // is back on this thread for its final block.
        queue.close();
        worker.join();
        if (workerFailed)
            return false;
    }
    if (!cipher.decryptFinal())
        return false;
    if (!writeOut("finish"))
        return false;
    // Buffered bytes may still fail to reach the disk, so this is checked before the digest is
    // published.
    if (!file.flush())
        return false;
    file.close();
    if (m_digest)
        m_digestValue = m_digest->finalBytes();
    return true;
}

bool DownloadFile::isOpen() const
{
    return opened;
}

qint64 DownloadFile::size() const
{
    return QFile(path).size();
}

bool DownloadFile::rename(const QString &destination)
{
    // Blocks still queued are dropped here, so finish() has to come first.
    stopWorker();
    if (file.isOpen())
        file.close();
    // QFile does not overwrite an existing destination. On failure keep stays false and the
    // destructor removes the temporary file.
    keep = file.rename(destination);
    if (keep)
        path = destination;
    return keep;
}
