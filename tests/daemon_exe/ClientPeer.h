#pragma once

// The client's end of the daemon's socket, as a test holds it: one JSON
// object per line each way.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

// One line-based connection, as the client holds it.
class Peer
{
public:
    explicit Peer(QLocalSocket *socket) : m_socket(socket) {}

    QJsonObject next(int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_buffer.contains('\n')) {
            if (timer.elapsed() > timeoutMs || m_socket->state() != QLocalSocket::ConnectedState)
                return {};
            if (m_socket->bytesAvailable() == 0)
                m_socket->waitForReadyRead(100);
            m_buffer.append(m_socket->readAll());
        }
        const int at = m_buffer.indexOf('\n');
        const QByteArray line = m_buffer.left(at);
        m_buffer.remove(0, at + 1);
        return QJsonDocument::fromJson(line).object();
    }

    void send(const QJsonObject &object)
    {
        m_socket->write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        m_socket->waitForBytesWritten(5000);
    }

    void answer(int id, const QJsonObject &body) { send({{"body", body}, {"id", id}}); }

    QLocalSocket *socket() const { return m_socket; }

private:
    QLocalSocket *m_socket;
    QByteArray m_buffer;
};
