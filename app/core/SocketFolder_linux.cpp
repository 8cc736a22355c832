#include "core/SocketFolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

QString SocketFolder::path()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QFile::decodeName(runtime);
    return QStringLiteral("/tmp/qelo-%1").arg(::geteuid());
}

QString SocketFolder::socketPath(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

bool SocketFolder::ensure(QString *error)
{
    const QByteArray folder = QFile::encodeName(path());
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // The session's runtime folder is the desktop's to set up.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return fail(QStringLiteral("Runtime folder %1 does not exist").arg(QFile::decodeName(folder)));
        return true;
    }
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("Cannot create socket folder %1: %2")
                        .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0)
        return fail(QStringLiteral("Cannot read socket folder %1: %2")
                        .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("Socket folder %1 is not a folder").arg(QFile::decodeName(folder)));
    if (st.st_uid != ::geteuid())
        return fail(QStringLiteral("Socket folder %1 belongs to another user").arg(QFile::decodeName(folder)));
    if ((st.st_mode & 0077) != 0)
        return fail(QStringLiteral("Socket folder %1 is open to other users").arg(QFile::decodeName(folder)));
    return true;
}
