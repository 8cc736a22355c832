#include "sync/SyncState.h"

#include "core/TextUtil.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

QDateTime SyncState::modificationTime(const QFileInfo &info)
{
    const QDateTime time = info.lastModified();
    if (time.isValid() || !info.exists())
        return time;
    struct stat st;
    if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) != 0)
        return time;
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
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
    const QFileInfoList entries = QDir(absoluteDir).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    const QString childPrefix = prefix.isEmpty() ? QString() : prefix + QLatin1Char('/');
    const QString childDiskPrefix = diskPrefix.isEmpty() ? QString() : diskPrefix + QLatin1Char('/');
    if (m_undecodable)
        collectUndecodable(absoluteDir, childPrefix);

    auto makeObject = [&](const QFileInfo &entry, const char *type) {
        FileObject object(QString(), childPrefix + entry.fileName(), entry.size(), modificationTime(entry), QDateTime(),
                          QString(), QString::fromLatin1(type), QString());
        // Names on disk need not be composed (Linux keeps bytes); the key is,
        // and local operations go through the name as it stands on disk.
        object.setDiskPath(childDiskPrefix + entry.fileName());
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
    for (const QFileInfo &entry : entries) {
        if (entry.isFile()) {
            if (sweep && entry.fileName().startsWith(QLatin1String("~$"))
                && m_leftoverPattern.match(entry.fileName()).hasMatch()) {
                m_leftovers.append(childDiskPrefix + entry.fileName());
                continue;
            }
            const FileObject object = makeObject(entry, "f");
            if (!isTwin(object))
                result.insert(object.getPath(), object);
        }
    }
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir())
            continue;
        const FileObject object = makeObject(entry, "d");
        if (isTwin(object))
            continue;
        result.insert(object.getPath(), object);
        if (depth < maxDepth) {
            walk(entry.absoluteFilePath(), object.getPath(), object.getDiskPath(), depth + 1, result);
        } else {
            qWarning("Maximum folder depth of %d was achieved for %s", maxDepth,
                     qUtf8Printable(escapeNonPrintable(object.getPath())));
        }
    }
}

void SyncState::collectUndecodable(const QString &absoluteDir, const QString &childPrefix)
{
    DIR *dir = ::opendir(QFile::encodeName(absoluteDir).constData());
    if (!dir)
        return;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const QString decoded = QFile::decodeName(name);
        if (QFile::encodeName(decoded) != name)
            m_undecodable->append(childPrefix + QString::fromUtf8(name));
    }
    ::closedir(dir);
}
