#pragma once

// A folder on a small file system of its own, to run out of space in. Needs
// root; valid() is false otherwise.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

class TmpfsFolder
{
public:
    explicit TmpfsFolder(qint64 bytes)
    {
        path = m_dir.filePath(QStringLiteral("small"));
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = ::geteuid() == 0
            && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
    }

    ~TmpfsFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }

    bool valid() const { return m_mounted; }

    QString path;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
