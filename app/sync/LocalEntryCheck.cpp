/*
 * Looks behind a scan's results: one check finds file paths whose local place is taken by
 * something that is neither a regular file nor a folder, the other compares a file's content with
 * its recorded checksum. The first answers what it can from the hashes in memory and goes to the
 * disk only for the paths they leave open. Neither reports an error; what cannot be examined
 * counts as not special or not different.
 */
#include "sync/LocalEntryCheck.h"

#include "core/FileUtil.h"
#include "sync/ChecksumCache.h"

#include <QFile>

#include <sys/stat.h>

namespace {

bool isSpecial(const QString &base, const QString &path)
{
    // lstat looks at a link itself, so even a link to a regular file counts as special.
    struct stat st;
    const QByteArray native = QFile::encodeName(base + QLatin1Char('/') + path);
    return ::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool parentScanned(const FileObjectHash &local, const QString &path)
{
    // A path without a slash lies directly in the base folder and passes; for "a/b.txt" the entry
    // looked up is "a".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return true;
    const auto parent = local.constFind(path.left(slash));
    return parent != local.cend() && parent->isDir();
}

} // namespace

QSet<QString> LocalEntryCheck::specialEntries(const FileObjectHash &local, const FileObjectHash &last,
                                              const FileObjectHash &remote, const QString &base)
{
    QSet<QString> found;
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        if (it->isFile() && !local.contains(it.key()) && isSpecial(base, it.key()))
            found.insert(it.key());
    }
    // A new remote file only where its folder is here (one look at the disk
    // for each, which most paths of a first run skip).
    for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
        if (it->isFile() && !local.contains(it.key()) && !last.contains(it.key()) && parentScanned(local, it.key())
            && isSpecial(base, it.key()))
            found.insert(it.key());
    }
    return found;
}

bool LocalEntryCheck::differsFromRecord(const QString &path, const FileObject &record)
{
    if (FileUtil::isEmptyCheckSum(record.getChecksum()))
        return false;
    // The record's own checksum selects the algorithm, as two sums compare only when made the same
    // way.
    const QString sum = ChecksumCache::instance().checksum(FileUtil::checkSumAlgorithm(record.getChecksum()), path);
    return !sum.isEmpty() && sum != record.getChecksum();
}
