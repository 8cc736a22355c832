#include "sync/SyncState.h"

#include "core/TextUtil.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>

FileObjectHash SyncState::scan(const QString &baseDir, bool *ok, QStringList *undecodable)
{
    m_undecodable = undecodable;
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
        FileObject object(QString(), childPrefix + entry.fileName(), entry.size(), entry.lastModified(), QDateTime(),
                          QString(), QString::fromLatin1(type), QString());
        // Names on disk need not be composed (Linux keeps bytes); the key is,
        // and local operations go through the name as it stands on disk.
        object.setDiskPath(childDiskPrefix + entry.fileName());
        return object;
    };

    for (const QFileInfo &entry : entries) {
        if (entry.isFile()) {
            const FileObject object = makeObject(entry, "f");
            result.insert(object.getPath(), object);
        }
    }
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir())
            continue;
        const FileObject object = makeObject(entry, "d");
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
