/*
 * Hands out checksums of local files and reads a file only when no stored entry carries its
 * current stamp. A lookup stamps the file and, on a miss, hashes it, stamps it again and stores
 * the result if both stamps agree and are old enough. A checksum learned during a transfer enters
 * through a similar stamp test, without a read. One mutex guards the map, the counter and the
 * settle time.
 */
#include "sync/ChecksumCache.h"

#include "core/FileUtil.h"

#include <QFile>
#include <QMutexLocker>

#include <algorithm>

#include <sys/stat.h>
#include <time.h>

namespace {

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

ChecksumCache &ChecksumCache::instance()
{
    static ChecksumCache cache;
    return cache;
}

bool ChecksumCache::stampOf(const QString &path, Stamp *stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp->size = st.st_size;
    stamp->mtimeNs = nanoseconds(st.st_mtim);
    stamp->ctimeNs = nanoseconds(st.st_ctim);
    stamp->inode = st.st_ino;
    stamp->device = st.st_dev;
    return true;
}

// Reads m_settleNs without locking, so the caller must hold m_mutex. With the initial 2000000000
// ns, a file changed 1.5 s ago is not settled and one changed 2 s ago is.
bool ChecksumCache::settled(const Stamp &stamp) const
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now) - qMax(stamp.mtimeNs, stamp.ctimeNs) >= m_settleNs;
}

void ChecksumCache::setSettleTime(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_settleNs = ms * 1000000;
}

QString ChecksumCache::keyOf(const QString &algorithm, const QString &path)
{
    // At its exact size (an appended text keeps room to grow): the cache
    // holds one key per file synchronised.
    QString key(algorithm.size() + 1 + path.size(), Qt::Uninitialized);
    QChar *out = key.data();
    std::copy(algorithm.cbegin(), algorithm.cend(), out);
    // The NUL cannot occur in a path, so two different pairs of algorithm and path cannot run
    // together into one key.
    out[algorithm.size()] = QLatin1Char('\0');
    std::copy(path.cbegin(), path.cend(), out + algorithm.size() + 1);
    return key;
}

QString ChecksumCache::checksum(const QString &algorithm, const QString &path)
{
    const QString key = keyOf(algorithm, path);
    Stamp before;
    if (!stampOf(path, &before))
        return FileUtil::calculateCheckSumByName(algorithm, path);
    {
        // The lock ends with this block, so a long read does not hold up other threads. Two
        // threads that miss on the same file both read it, and both are counted.
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd() && it->stamp == before)
            return it->checksum;
        ++m_computations;
    }
    const QString sum = FileUtil::calculateCheckSumByName(algorithm, path);
    // A file that changed while it was read keeps no entry.
    Stamp after;
    QMutexLocker lock(&m_mutex);
    // The order matters: stampOf fills the second stamp before it is compared. When a test fails,
    // an older entry under the key is dropped.
    if (!sum.isEmpty() && stampOf(path, &after) && after == before && settled(after))
        m_entries.insert(key, Entry{before, sum});
    else
        m_entries.remove(key);
    return sum;
}

void ChecksumCache::remember(const QString &path, const QString &checksum, qint64 size, qint64 mtimeNs,
                             quint64 inode)
{
    const QString algorithm = FileUtil::checkSumAlgorithm(checksum);
    if (algorithm.isEmpty() || FileUtil::isEmptyCheckSum(checksum))
        return;
    Stamp now;
    QMutexLocker lock(&m_mutex);
    const QString key = keyOf(algorithm, path);
    // The caller gives no change time or device, so the entry takes these from the stamp made
    // here.
    if (stampOf(path, &now) && now.size == size && now.mtimeNs == mtimeNs && now.inode == inode && settled(now))
        m_entries.insert(key, Entry{now, checksum});
    else
        m_entries.remove(key);
}

void ChecksumCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_computations = 0;
}

int ChecksumCache::computations() const
{
    QMutexLocker lock(&m_mutex);
    return m_computations;
}
