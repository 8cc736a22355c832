#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// Checksums of local files, kept for the life of the process: a file whose
// size, modification time, change time and inode are all as they were when
// its checksum was made is not read again. The change time catches an edit
// that restores the modification time; the inode a file replaced by another.
// Safe to use from worker threads.
class ChecksumCache
{
public:
    static ChecksumCache &instance();

    // The checksum text ("sha256:<hex>") of the file, or empty when it
    // cannot be read or the algorithm is unknown.
    QString checksum(const QString &algorithm, const QString &path);

    // A checksum learned while the file was written or read whole (a checked
    // download, an upload), valid for the file as it stands now only when
    // its size, modification time and inode are still the given ones.
    void remember(const QString &path, const QString &checksum, qint64 size, qint64 mtimeNs, quint64 inode);

    // A file changed less than this long ago may change again within the
    // same tick of the file system's clock without any stamp moving: its
    // checksum is not kept.
    void setSettleTime(qint64 ms);

    void clear();
    // How many times a file was read to make a checksum.
    int computations() const;

private:
    struct Stamp
    {
        qint64 size = -1;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Stamp &o) const
        {
            return size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs && inode == o.inode
                   && device == o.device;
        }
    };
    struct Entry
    {
        Stamp stamp;
        QString checksum;
    };

    static bool stampOf(const QString &path, Stamp *stamp);
    bool settled(const Stamp &stamp) const;
    static QString keyOf(const QString &algorithm, const QString &path);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_computations = 0;
    qint64 m_settleNs = 2000000000;
};
