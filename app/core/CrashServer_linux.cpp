/*
 * Listens on the crash socket and remembers the pid of each connection in m_pids. start() opens
 * the socket, onNewConnection() checks the user and ties each socket to onLine() and
 * onClientGone(). The server only hands out the folder and logs notices; the crashing process
 * writes the dump itself.
 */
#include "core/CrashServer.h"

#include "core/CrashReporting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace orbelin::crash {

Server::Server(const QString &pipeName, const QString &dumpPath)
    : QObject(nullptr)
    , m_pipeName(pipeName)
    , m_dumpPath(dumpPath)
{
    // The result is kept because a constructor cannot return it; start() reports it.
    m_usable = ensureDumpDirectory(dumpPath);
}

Server::~Server() = default;

bool Server::start()
{
    if (!m_usable)
        return false;
    // A socket file is only taken over when nobody answers on it: a live
    // server stays the one server.
    {
        QLocalSocket probe;
        probe.connectToServer(m_pipeName);
        if (probe.waitForConnected(1000)) {
            qWarning("Another crash server answers on %s", qUtf8Printable(m_pipeName));
            return false;
        }
    }
    // A socket file left by a dead server would make listen() fail. The probe above has shown that
    // nobody uses it.
    QLocalServer::removeServer(m_pipeName);
    m_server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket file with these rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_pipeName)) {
        qWarning("Cannot listen on %s: %s", qUtf8Printable(m_pipeName), qUtf8Printable(m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &Server::onNewConnection);
    return true;
}

void Server::onNewConnection()
{
    // One signal may stand for several waiting connections.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        ucred peer = {};
        socklen_t length = sizeof peer;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
            || peer.uid != ::geteuid()) {
            qWarning("Client of another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        qInfo("Client connected");
        // The -1 marks a client that has not registered yet; it matches no parent id.
        m_pids.insert(socket, -1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Data may bring half a line or several. An incomplete line stays buffered until its
            // rest arrives.
            while (socket->canReadLine())
                onLine(socket, socket->readLine().trimmed());
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { onClientGone(socket); });
    }
}

void Server::onLine(QLocalSocket *socket, const QByteArray &line)
{
    // Invalid JSON gives an empty object, which matches neither branch and is ignored.
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    if (message.contains(QStringLiteral("pid"))) {
        m_pids.insert(socket, qint64(message.value(QStringLiteral("pid")).toDouble()));
        QJsonObject answer;
        answer.insert(QStringLiteral("dumps"), m_dumpPath);
        socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    } else if (message.contains(QStringLiteral("dump"))) {
        // Only the last part of the name is used: "x/y/a.dmp" is logged as a.dmp in the dump
        // folder.
        const QString file = QFileInfo(message.value(QStringLiteral("dump")).toString()).fileName();
        const QString path = file.isEmpty() ? QStringLiteral("(unknown)") : m_dumpPath + QLatin1Char('/') + file;
        qWarning("Client dump requested to %s", qUtf8Printable(path));
    }
}

void Server::onClientGone(QLocalSocket *socket)
{
    // Takes the entry out, so no pointer to the deleted socket remains as a key.
    const qint64 pid = m_pids.take(socket);
    socket->deleteLater();
    // Only the client that started this server ends it; drive daemons come and go.
    if (pid == qint64(::getppid()) || ::getppid() == 1) {
        qInfo("Client exited, exiting too");
        deleteLater();
    } else {
        qInfo("Client exited");
    }
}

} // namespace orbelin::crash
