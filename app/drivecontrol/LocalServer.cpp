/*
 * Listens on a local socket and wraps each accepted connection in a ClientConnection, which it
 * announces with newClient. Before listening it tells a stale socket file from a live one by
 * trying to connect. Setup failures end in one logged message and an exception.
 */
#include "drivecontrol/LocalServer.h"

#include "core/SocketFolder.h"
#include "drivecontrol/ClientConnection.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <stdexcept>

LocalServer::LocalServer(QObject *parent)
    : QObject(parent)
    , server(new QLocalServer(this))
{
    // Limits access to the socket to the same user; it has to be set before listen() to take
    // effect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &LocalServer::newConnection);
}

void LocalServer::listen(const QString &name)
{
    QString error;
    const QString path = SocketFolder::socketPath(name);
    bool ok = SocketFolder::ensure(&error);
    if (ok && QFileInfo::exists(path)) {
        // A socket file left by an ended client is removed; one that a
        // running client still answers on is not ours to take.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            // Listening would silently replace the file of the live one.
            ok = false;
            error = QStringLiteral("another process is listening on it");
        } else {
            QLocalServer::removeServer(path);
        }
    }
    // Reached with a usable folder and a free path; otherwise error already holds the reason.
    if (ok && !server->listen(path)) {
        ok = false;
        error = server->errorString();
    }
    if (!ok) {
        const QString message = QStringLiteral("Unable to start listening on local socket %1: %2").arg(path, error);
        qCritical("%s", qUtf8Printable(message));
        throw std::runtime_error(message.toStdString());
    }
}

QString LocalServer::fullServerName() const
{
    return server->fullServerName();
}

void LocalServer::newConnection()
{
    // Empties the queue, so connections that arrived together are all served in one call.
    while (server->hasPendingConnections()) {
        qInfo("LocalServer::newConnection(): connected");
        QLocalSocket *socket = server->nextPendingConnection();
        // Parented to this server, so a connection still alive then is deleted with it.
        auto *connection = new ClientConnection(socket, this);
        emit newClient(connection);
    }
}
