#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include "connection/DigestCalculator.h"

#include <functional>
#include <memory>

// The local file an upload reads. Its size, modification time and change
// time are taken when it is first opened; when any of them has moved by the
// time the last byte is read (or at a later open), reading fails, so that a
// file rewritten during its upload never reaches the service as a mix of
// two versions. Also digests what it reads.
class UploadSourceFile : public QFile
{
public:
    // What was read, shared with the caller, which outlives the file.
    struct Snapshot
    {
        bool taken = false;
        qint64 size = -1;
        QDateTime mtime;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        quint64 inode = 0;
        // "sha256:<hex>" of the bytes read, once the whole file was read.
        QString sha256;
        bool changed = false;
    };

    UploadSourceFile(const QString &path, std::shared_ptr<Snapshot> snapshot);

    // Called once, right after the first bytes were read: the moment at
    // which a test plays the user saving the file again.
    void setFirstReadHook(std::function<void()> hook) { m_firstReadHook = std::move(hook); }

    bool open(OpenMode mode) override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    bool matchesSnapshot();

    std::shared_ptr<Snapshot> m_snapshot;
    // OpenSSL's: Qt's own digest would be the slowest step of an upload.
    DigestCalculator m_hash{EVP_sha256()};
    qint64 m_offset = 0;
    std::function<void()> m_firstReadHook;
};
