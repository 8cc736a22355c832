/*
 * Accepts loopback connections as TLS sockets, collects their bytes, cuts them into requests and
 * writes back what the handler returns. Each connection has its own buffer, while the list of
 * requests is shared by all connections in order of arrival. Everything is driven by signals and
 * timers, so the event loop of the owning thread must run while a client waits. In proxy mode a
 * connection starts in plain text and turns to TLS once a CONNECT is granted.
 */
#pragma once

// A tiny scripted HTTP/1.1 server on the loopback interface for request tests.
// Every request is answered by the handler; an answer may hang or trickle.
// It speaks TLS with the stand-in's certificate (the client talks nothing
// else); as a proxy it takes plain requests and opens each CONNECT tunnel
// that the handler answers with 200 as a TLS server.

#include "DevService.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

struct RawHttpRequest
{
    QByteArray method;
    QByteArray target; // path and query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct ScriptedReply
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hang = false;     // never answer
    bool drop = false;     // close the connection without an answer
    int chunks = 1;        // body sent in this many pieces ...
    int chunkDelayMs = 0;  // ... this far apart

    static ScriptedReply json(const QByteArray &body, int status = 200)
    {
        ScriptedReply r;
        r.status = status;
        r.body = body;
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return r;
    }
};

class LocalHttpServer
{
public:
    using Handler = std::function<ScriptedReply(const RawHttpRequest &)>;
    enum Mode { Server, Proxy };

    explicit LocalHttpServer(Handler handler, Mode mode = Server)
        : m_handler(std::move(handler))
        , m_mode(mode)
    {
        DevService::trustTestCa();
        QObject::connect(&m_server, &QTcpServer::newConnection, [this]() {
            // The cast holds because Listener queues nothing but QSslSocket objects.
            while (auto *socket = static_cast<QSslSocket *>(m_server.nextPendingConnection())) {
                socket->setLocalCertificate(QSslCertificate::fromPath(DevService::serverCertificatePath()).value(0));
                QFile key(DevService::serverKeyPath());
                key.open(QIODevice::ReadOnly);
                socket->setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
                // Shared with the readyRead lambda, the buffer lives as long as that connection
                // and keeps a half-received request between reads.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer]() {
                    buffer->append(socket->readAll());
                    processBuffer(socket, *buffer);
                });
                QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
                if (m_mode == Server)
                    socket->startServerEncryption();
            }
        });
        // Port 0 lets the system pick a free port, which url() and port() then read back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    // Closes every open connection: a proxy whose password changed checks
    // the next tunnel again.
    void dropConnections()
    {
        // Listener makes itself the parent of its sockets, which is why they are found here. Their
        // deletion is deferred by deleteLater, so the list stays valid during the loop.
        for (QSslSocket *socket : m_server.findChildren<QSslSocket *>())
            socket->abort();
    }
    const QList<RawHttpRequest> &requests() const { return m_requests; }

private:
    void processBuffer(QSslSocket *socket, QByteArray &buffer)
    {
        // One read may hold several requests or only part of one. Complete ones are served in
        // turn; an incomplete one stays in the buffer until more bytes arrive.
        for (;;) {
            const int headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            RawHttpRequest request;
            // Splitting at the newline leaves a carriage return on each line, which trimmed()
            // removes. When a header name repeats, the last value wins.
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing or non-numeric length counts as 0. With the header end at 100 and a length
            // of 20, the request is complete at 124 bytes, the 4 being the blank-line separator.
            const int length = request.headers.value("content-length", "0").toInt();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            buffer.remove(0, headerEnd + 4 + length);
            // Recorded before the handler runs, so requests() already includes the request being
            // answered.
            m_requests.append(request);
            const ScriptedReply reply = m_handler(request);
            // A granted tunnel gets a fixed plain-text reply ahead of the handshake; the scripted
            // headers and body are not sent. Afterwards the same buffer receives the decrypted
            // requests from inside the tunnel.
            if (request.method == "CONNECT" && reply.status == 200 && !socket->isEncrypted()) {
                socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                socket->startServerEncryption();
                continue;
            }
            answer(socket, reply);
        }
    }

    static void answer(QSslSocket *socket, const ScriptedReply &reply)
    {
        if (reply.hang)
            return;
        if (reply.drop) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto &h : reply.headers)
            head += h.first + ": " + h.second + "\r\n";
        // The full body size is announced even when the body trickles, so the client keeps waiting
        // for the remaining pieces.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        socket->write(head);
        const int chunks = qMax(1, reply.chunks);
        // Rounded up so that no tail is lost: 10 bytes in 4 chunks give a step of 3 and pieces of
        // 3, 3, 3 and 1.
        const int step = (reply.body.size() + chunks - 1) / chunks;
        QPointer<QSslSocket> guard(socket);
        for (int i = 0; i < chunks; ++i) {
            const QByteArray piece = reply.body.mid(i * step, step);
            if (reply.chunkDelayMs <= 0 || i == 0) {
                socket->write(piece);
            } else {
                // Delays count from now, not from the previous piece: at 100 ms, pieces 1 and 2
                // leave after 100 and 200 ms. With the socket as context, the timer does nothing
                // once the socket is gone.
                QTimer::singleShot(i * reply.chunkDelayMs, socket, [guard, piece]() {
                    if (guard)
                        guard->write(piece);
                });
            }
        }
    }

    // Every connection is a TLS socket, encrypted at once or after CONNECT.
    class Listener : public QTcpServer
    {
    protected:
        void incomingConnection(qintptr descriptor) override
        {
            // The listener owns the socket, so one that is still open is freed with the server.
            auto *socket = new QSslSocket(this);
            if (socket->setSocketDescriptor(descriptor))
                addPendingConnection(socket);
            else
                delete socket;
        }
    };

    Listener m_server;
    Handler m_handler;
    Mode m_mode;
    QList<RawHttpRequest> m_requests;
};
