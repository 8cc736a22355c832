#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

// One file or folder of one sync setting, as recorded after the last run,
// found by the local scan or listed by the service. The path is relative to
// the synchronised folder, "/"-separated and held in normalisation form C.
class FileObject
{
public:
    FileObject();
    FileObject(const QString &objectId, const QString &path, qint64 size, const QDateTime &localMtime,
               const QDateTime &remoteMtime, const QString &access, const QString &type,
               const QString &checksum);
    FileObject(const FileObject &other);
    FileObject &operator=(const FileObject &other);
    ~FileObject();

    // By reference: a plan reads these a few times for each of 100,000 paths.
    const QString &getObjectId() const { return m_objectId; }
    const QString &getPath() const { return m_path; }
    qint64 getSize() const { return m_size; }
    const QDateTime &getLocalMtime() const { return m_localMtime; }
    const QDateTime &getRemoteMtime() const { return m_remoteMtime; }
    const QString &getAccess() const { return m_access; }
    const QString &getType() const { return m_type; }
    const QString &getChecksum() const { return m_checksum; }

    void setSize(qint64 size) { m_size = size; }
    void setLocalMtime(const QDateTime &mtime) { m_localMtime = mtime; }
    void setRemoteMtime(const QDateTime &mtime) { m_remoteMtime = mtime; }
    void setChecksum(const QString &checksum) { m_checksum = checksum; }
    void setObjectId(const QString &objectId) { m_objectId = objectId; }

    // The relative path as the names stand on the local disk. The path above
    // is the normalised key; a name written in another form on disk (bytes on
    // Linux) can only be opened, replaced or deleted under its own form.
    // Same as getPath unless the scan found such a name. Never stored.
    QString getDiskPath() const { return m_diskPath.isEmpty() ? m_path : m_diskPath; }
    void setDiskPath(const QString &diskPath);

    bool isValid() const { return !m_path.isEmpty(); }
    bool isEmpty() const { return m_path.isEmpty(); }
    bool isFile() const { return m_type == QLatin1String("f"); }
    bool isDir() const { return m_type == QLatin1String("d"); }

    QString getName() const;
    QString getParentPath() const;
    int getDepth() const;
    // A relative path without empty, "." or ".." parts and without a
    // leading or trailing "/": one that path cleaning leaves as it is.
    static bool isCleanRelativePath(const QString &path);
    bool makeRelativeTo(const QString &base);

    // By the paths in normalisation form C.
    bool operator==(const FileObject &other) const;
    bool operator<(const FileObject &other) const;

    // Number of FileObject values alive in the process.
    static int instanceCount();

private:
    QString m_objectId;
    QString m_path;
    qint64 m_size = 0;
    QDateTime m_localMtime;
    QDateTime m_remoteMtime;
    QString m_access;
    QString m_type;
    QString m_checksum;
    QString m_diskPath;
};

// A status map: relative path to object.
using FileObjectHash = QHash<QString, FileObject>;
