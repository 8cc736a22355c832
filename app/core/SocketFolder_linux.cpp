/*
 * Passes the socket folder rules of orbelin::sockets on to Qt callers, turning std::string paths
 * into QString with QFile::decodeName. An empty text from ensureFolder() means success.
 */
#include "core/SocketFolder.h"

#include "daemon_exe/SocketFolder.h"

#include <QFile>

QString SocketFolder::path()
{
    return QFile::decodeName(QByteArray::fromStdString(orbelin::sockets::folderPath()));
}

QString SocketFolder::socketPath(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

bool SocketFolder::ensure(QString *error)
{
    const std::string problem = orbelin::sockets::ensureFolder();
    if (problem.empty())
        return true;
    if (error)
        *error = QFile::decodeName(QByteArray::fromStdString(problem));
    return false;
}
