/*
 * Hashes a file with SHA-256 while it is read and fails if the file is altered on the way. open()
 * restarts the digest and compares the file with the shared snapshot, filling that on first use;
 * readData() digests each chunk and counts m_offset up to the snapshot's size, then compares again
 * and publishes the digest. seek(0) restarts digest and count for a resend but keeps the snapshot,
 * so a second pass is held to the state the first one saw.
 */
#include "sync/UploadSourceFile.h"

#include <sys/stat.h>

namespace {

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

UploadSourceFile::UploadSourceFile(const QString &path, std::shared_ptr<Snapshot> snapshot)
    : QFile(path)
    , m_snapshot(snapshot ? std::move(snapshot) : std::make_shared<Snapshot>())
{
}

bool UploadSourceFile::matchesSnapshot()
{
    struct stat st;
    // fstat() describes the open handle, not whatever the path names by now. A failed call counts
    // as a mismatch.
    if (::fstat(handle(), &st) != 0)
        return false;
    Snapshot &s = *m_snapshot;
    if (!s.taken) {
        s.taken = true;
        s.size = st.st_size;
        // The millisecond value below rounds towards the past: -1 ns gives -((1 + 999999) /
        // 1000000) = -1 ms, where plain division would give 0.
        s.mtimeNs = nanoseconds(st.st_mtim);
        s.ctimeNs = nanoseconds(st.st_ctim);
        s.inode = st.st_ino;
        // Rounded down, as the scan's times are, also before 1970.
        s.mtime = QDateTime::fromMSecsSinceEpoch(s.mtimeNs >= 0 ? s.mtimeNs / 1000000
                                                                : -((-s.mtimeNs + 999999) / 1000000));
        return true;
    }
    return s.size == st.st_size && s.mtimeNs == nanoseconds(st.st_mtim) && s.ctimeNs == nanoseconds(st.st_ctim);
}

bool UploadSourceFile::open(OpenMode mode)
{
    if (!QFile::open(mode))
        return false;
    m_hash.finalBytes();
    m_offset = 0;
    if (!matchesSnapshot()) {
        m_snapshot->changed = true;
        close();
        setErrorString(QStringLiteral("File changed since the upload began"));
        return false;
    }
    return true;
}

bool UploadSourceFile::seek(qint64 pos)
{
    if (!QFile::seek(pos))
        return false;
    // A resent body is read, and digested, from its start again.
    if (pos == 0) {
        m_hash.finalBytes();
        m_offset = 0;
    }
    return true;
}

qint64 UploadSourceFile::readData(char *data, qint64 maxSize)
{
    const qint64 got = QFile::readData(data, maxSize);
    if (got > 0) {
        m_hash.update(QByteArray::fromRawData(data, int(got)));
        m_offset += got;
        if (m_firstReadHook) {
            // Moved out and cleared before the call, so the hook cannot run twice, even if it
            // reads from this file itself.
            const std::function<void()> hook = std::move(m_firstReadHook);
            m_firstReadHook = nullptr;
            hook();
        }
    }
    if (got < 0 || m_offset < m_snapshot->size)
        return got;
    // The last byte has been read: the file must still be the one that was
    // opened, or the service would store a mix of two versions.
    if (!matchesSnapshot()) {
        qWarning("UploadSourceFile: '%s' changed while it was read", qUtf8Printable(fileName()));
        m_snapshot->changed = true;
        setErrorString(QStringLiteral("File changed while it was read"));
        return -1;
    }
    m_snapshot->sha256 = QStringLiteral("sha256:") + QString::fromLatin1(m_hash.finalBytes().toHex());
    return got;
}
