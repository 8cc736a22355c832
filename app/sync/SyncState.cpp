#include "sync/SyncState.h"

#include "core/CrashClient.h"
#include "core/TextUtil.h"

#include <QDir>
#include <QFileInfo>

#include <QVector>
#include <QtConcurrent>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Milliseconds, rounded down (also before 1970), in UTC: a local time takes
// the process's time-zone lock, and the scan makes one per entry.
QDateTime fileTime(const struct stat &st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

// One entry of a folder as read from the disk.
struct DiskEntry
{
    QString name;
    bool isDir = false;
    qint64 size = 0;
    QDateTime mtime;
};

bool isPlainAscii(const char *text)
{
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QDateTime SyncState::modificationTime(const QFileInfo &info)
{
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    struct stat st;
    if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0)
        return QDateTime();
    return fileTime(st);
}

FileObjectHash SyncState::scan(const QString &baseDir, bool *ok, QStringList *undecodable)
{
    m_undecodable = undecodable;
    m_leftovers.clear();
    m_twins.clear();
    if (ok)
        *ok = false;
    FileObjectHash result;
    const QFileInfo base(baseDir);
    if (!base.exists()) {
        qCritical("SyncState::scan: Local base dir %s does not exist", qUtf8Printable(escapeNonPrintable(baseDir)));
        return result;
    }
    if (!base.isDir() || !base.isReadable() || !base.isExecutable())
        return result;
    if (ok)
        *ok = true;
    walk(base.absoluteFilePath(), QString(), QString(), 1, result);
    return result;
}

void SyncState::walk(const QString &absoluteDir, const QString &prefix, const QString &diskPrefix, int depth,
                     FileObjectHash &result)
{
    const QString childPrefix = prefix.isEmpty() ? QString() : prefix + QLatin1Char('/');
    const QString childDiskPrefix = diskPrefix.isEmpty() ? QString() : diskPrefix + QLatin1Char('/');

    // Plain directory calls: a file-info object per entry and its times in
    // local time cost several times the walk itself. Regular files and
    // folders only (no links, no devices), hidden ones included, in the
    // order of their names.
    QVector<DiskEntry> entries;
    const QByteArray nativeDir = QFile::encodeName(absoluteDir);
    if (DIR *dir = ::opendir(nativeDir.constData())) {
        const int dirFd = ::dirfd(dir);
        while (const struct dirent *entry = ::readdir(dir)) {
            const char *raw = entry->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                continue;
            const QByteArray diskName(raw);
            const QString name = QFile::decodeName(diskName);
            if (!isPlainAscii(raw) && QFile::encodeName(name) != diskName) {
                // Not valid in the file name encoding: reported, never listed.
                if (m_undecodable)
                    m_undecodable->append(childPrefix + QString::fromUtf8(diskName));
                continue;
            }
            struct stat st;
            if (::fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
                continue;
            entries.append(DiskEntry{name, S_ISDIR(st.st_mode), qint64(st.st_size), fileTime(st)});
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(),
              [](const DiskEntry &a, const DiskEntry &b) { return a.name < b.name; });

    auto makeObject = [&](const DiskEntry &entry, const char *type) {
        FileObject object(QString(), childPrefix + entry.name, entry.size, entry.mtime, QDateTime(), QString(),
                          QString::fromLatin1(type), QString());
        // Names on disk need not be composed (Linux keeps bytes); the key is,
        // and local operations go through the name as it stands on disk.
        object.setDiskPath(childDiskPrefix + entry.name);
        return object;
    };

    // The first of two names that differ only in Unicode form keeps the
    // key; the second is reported, never dropped in silence.
    auto isTwin = [&](const FileObject &object) {
        if (!result.contains(object.getPath()))
            return false;
        m_twins.append(object.getDiskPath());
        return true;
    };
    const bool sweep = m_leftoverPattern.isValid() && !m_leftoverPattern.pattern().isEmpty();
    for (const DiskEntry &entry : qAsConst(entries)) {
        if (!entry.isDir) {
            if (sweep && entry.name.startsWith(QLatin1String("~$")) && m_leftoverPattern.match(entry.name).hasMatch()) {
                m_leftovers.append(childDiskPrefix + entry.name);
                continue;
            }
            const FileObject object = makeObject(entry, "f");
            if (!isTwin(object))
                result.insert(object.getPath(), object);
        }
    }
    // The folders of the top level are walked side by side, each into a
    // map and lists of its own, which are then taken over in the order a
    // walk one after another gives.
    struct Subtree
    {
        QString twin; // a folder left out as a twin, or the folder walked:
        QString folder, path, diskPath;
        FileObjectHash map;
        QStringList twins, leftovers, undecodable;
    };
    const bool parallel = depth == 1 && depth < maxDepth;
    QVector<Subtree> subtrees;
    for (const DiskEntry &entry : qAsConst(entries)) {
        if (!entry.isDir)
            continue;
        const FileObject object = makeObject(entry, "d");
        if (isTwin(object)) {
            if (parallel) {
                m_twins.removeLast();
                Subtree twin;
                twin.twin = object.getDiskPath();
                subtrees.append(twin);
            }
            continue;
        }
        result.insert(object.getPath(), object);
        if (parallel) {
            Subtree subtree;
            subtree.folder = absoluteDir + QLatin1Char('/') + entry.name;
            subtree.path = object.getPath();
            subtree.diskPath = object.getDiskPath();
            subtrees.append(subtree);
        } else if (depth < maxDepth) {
            walk(absoluteDir + QLatin1Char('/') + entry.name, object.getPath(), object.getDiskPath(), depth + 1,
                 result);
        } else {
            qWarning("Maximum folder depth of %d was achieved for %s", maxDepth,
                     qUtf8Printable(escapeNonPrintable(object.getPath())));
        }
    }
    if (!parallel)
        return;
    QVector<QFuture<void>> walks;
    const bool collectUndecodable = m_undecodable != nullptr;
    for (Subtree &subtree : subtrees) {
        if (!subtree.twin.isEmpty())
            continue;
        walks.append(QtConcurrent::run([&subtree, pattern = m_leftoverPattern, collectUndecodable, depth]() {
            orbelin::crash::protectThread();
            SyncState walker;
            walker.m_leftoverPattern = pattern;
            walker.m_undecodable = collectUndecodable ? &subtree.undecodable : nullptr;
            walker.walk(subtree.folder, subtree.path, subtree.diskPath, depth + 1, subtree.map);
            subtree.twins = walker.m_twins;
            subtree.leftovers = walker.m_leftovers;
        }));
    }
    int total = result.size();
    for (QFuture<void> &w : walks)
        w.waitForFinished();
    for (const Subtree &subtree : qAsConst(subtrees))
        total += subtree.map.size();
    result.reserve(total);
    for (const Subtree &subtree : qAsConst(subtrees)) {
        if (!subtree.twin.isEmpty()) {
            m_twins.append(subtree.twin);
            continue;
        }
        for (auto it = subtree.map.cbegin(); it != subtree.map.cend(); ++it)
            result.insert(it.key(), it.value());
        m_twins += subtree.twins;
        m_leftovers += subtree.leftovers;
        if (m_undecodable)
            *m_undecodable += subtree.undecodable;
    }
}
