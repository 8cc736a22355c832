/*
 * Speaks a line protocol of JSON objects with one daemon over a local socket. Arriving bytes are
 * collected in a buffer, cut at newlines, parsed and dispatched by request name. Events travel the
 * other way only as answers to a poll: an event goes straight out when a poll is waiting and is
 * queued otherwise. So a held poll id and a filled queue do not exist at the same time. The object
 * ends itself when the peer closes its side.
 */
#include "drivecontrol/ClientConnection.h"

#include "connection/base/JsonReader.h"

#include <QJsonDocument>
#include <QLocalSocket>

namespace {
int lastClientNumber = 0;
}

QString daemonLogLevelName(ApplicationLog::LogLevel level)
{
    switch (level) {
    case ApplicationLog::DBG:
        return QStringLiteral("DEBUG");
    case ApplicationLog::WARN:
        return QStringLiteral("WARN");
    case ApplicationLog::ERROR:
        return QStringLiteral("ERROR");
    case ApplicationLog::FATAL:
        return QStringLiteral("FATAL");
    default:
        return QStringLiteral("INFO");
    }
}

ClientConnection::ClientConnection(QLocalSocket *socket, QObject *parent)
    : QObject(parent)
    , socket(socket)
    , number(++lastClientNumber)
{
    // Read once at accept time: the process that connected is the one
    // that may announce itself.
    peer = PeerCredentials::of(socket->socketDescriptor());
    connect(socket, &QLocalSocket::readyRead, this, &ClientConnection::dataAvailable);
    connect(socket, &QLocalSocket::readChannelFinished, this, &ClientConnection::onClientExited);
}

ClientConnection::~ClientConnection()
{
    if (socket) {
        socket->close();
        delete socket.data();
    }
}

void ClientConnection::dataAvailable()
{
    if (!socket)
        return;
    // If a read ends inside a line, the part after the last newline stays in the buffer for the
    // next call.
    buffer.append(socket->readAll());
    int start = 0;
    for (;;) {
        const int end = buffer.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = buffer.mid(start, end - start);
        start = end + 1;
        // This newline ends a line whose beginning was already dropped, so its tail is discarded
        // and the next line counts again.
        if (skippingLine) {
            skippingLine = false;
            continue;
        }
        if (line.size() >= maxLineLength) {
            qWarning("Client %d: Malformed request: %s", number, "line too long");
            continue;
        }
        handleLine(line);
        if (!socket)
            return;
    }
    buffer.remove(0, start);
    // Bounds the memory used when no newline comes: 65535 pending bytes may stay, 65536 are
    // dropped, and the rest of that line is skipped up to its newline.
    if (buffer.size() >= maxLineLength) {
        qWarning("Client %d: Malformed request: %s", number, "line too long");
        buffer.clear();
        skippingLine = true;
    }
}

void ClientConnection::handleLine(const QByteArray &line)
{
    bool ok = false;
    QString error;
    const QJsonObject object = JsonReader::parseObject(line, &ok, &error);
    int id = 0;
    QString request;
    QJsonObject body;
    if (ok)
        id = JsonReader::getInt(object, QStringLiteral("id"), true, &ok, &error);
    if (ok)
        request = JsonReader::getString(object, QStringLiteral("request"), true, &ok, &error);
    if (ok)
        body = JsonReader::getObject(object, QStringLiteral("body"), false, &ok, &error);
    if (!ok) {
        qWarning("Client %d: Malformed request: %s", number, qUtf8Printable(error));
        return;
    }
    handleRequest(id, request, body);
}

void ClientConnection::handleRequest(int id, const QString &request, const QJsonObject &body)
{
    if (request == QLatin1String("poll"))
        handlePoll(id);
    else if (request == QLatin1String("ready"))
        handleReady(id, body);
    else
        qWarning("Client %d: Unknown request type: %s", number, qUtf8Printable(request));
}

void ClientConnection::handlePoll(int id)
{
    if (eventQueue.isEmpty()) {
        // No reply goes out now: the id is kept until postEvent has something to answer it with.
        pendingPollId = id;
        return;
    }
    sendReply(id, eventQueue.takeFirst());
}

void ClientConnection::handleReady(int id, const QJsonObject &body)
{
    const QJsonValue value = body.value(QStringLiteral("pid"));
    // A pid that is not the connected process's, or a peer of another user,
    // would let one process claim another drive's connection.
    const bool trusted = value.isDouble() && peer.valid && peer.uid == PeerCredentials::currentUid()
                         && qint64(value.toDouble()) == peer.pid;
    if (!trusted) {
        if (value.isDouble())
            qWarning("Client %d: 'ready' pid %lld is not the connected process %lld of user %lld", number,
                     qint64(value.toDouble()), peer.pid, peer.uid);
        qWarning("Request 'ready' does not contain attribute 'pid'");
        // The refused client gets no answer to its "ready"; the exit event reaches it through a
        // poll, and clientConnected is not emitted.
        postCloseEvent();
        return;
    }
    const int pid = value.toInt();
    emit clientConnected(this, pid);
    qInfo("Daemon with pid '%d' registered as client %d!", pid, number);
    sendReply(id, QJsonObject());
}

void ClientConnection::postEvent(const QString &event, QJsonObject payload)
{
    payload.insert(QStringLiteral("event"), event);
    if (pendingPollId != -1) {
        const int id = pendingPollId;
        // Cleared first, so that one poll gets one answer and a following event is queued until
        // the next poll.
        pendingPollId = -1;
        sendReply(id, payload);
    } else {
        eventQueue.append(payload);
    }
}

void ClientConnection::postLogLevelChangeEvent(ApplicationLog::LogLevel level)
{
    postEvent(QStringLiteral("log"), QJsonObject{{QStringLiteral("level"), daemonLogLevelName(level)}});
}

void ClientConnection::postCloseEvent()
{
    qInfo("Client %d: request to stop", number);
    postEvent(QStringLiteral("exit"));
}

void ClientConnection::sendReply(int id, const QJsonObject &body)
{
    if (!socket)
        return;
    const QJsonObject answer{{QStringLiteral("id"), id}, {QStringLiteral("body"), body}};
    // Compact JSON escapes newlines inside strings, so the only raw newline is the one that ends
    // the message.
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
}

void ClientConnection::onClientExited()
{
    qInfo("Client %d: disconnected", number);
    // Deferred because this slot runs inside a signal of the socket, which the destructor deletes.
    deleteLater();
}
