#pragma once

#include "core/ApplicationLog.h"
#include "drivecontrol/PeerCredentials.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QLocalSocket;

// The level word a daemon understands for one of our log levels.
QString daemonLogLevelName(ApplicationLog::LogLevel level);

// One connected daemon: answers its "ready", holds its long poll and hands
// it our events, one per poll, in the order they were posted.
class ClientConnection : public QObject
{
    Q_OBJECT
public:
    // The daemon's own bound; a longer line is no request of ours.
    static constexpr int maxLineLength = 65536;

    ClientConnection(QLocalSocket *socket, QObject *parent = nullptr);
    ~ClientConnection() override;

    int clientNumber() const { return number; }

signals:
    void clientConnected(ClientConnection *connection, int pid);

public slots:
    void postLogLevelChangeEvent(ApplicationLog::LogLevel level);
    void postCloseEvent();
    void postEvent(const QString &event, QJsonObject payload = QJsonObject());

private slots:
    void dataAvailable();
    void onClientExited();

private:
    void handleLine(const QByteArray &line);
    void sendReply(int id, const QJsonObject &body);
    void handleRequest(int id, const QString &request, const QJsonObject &body);
    void handlePoll(int id);
    void handleReady(int id, const QJsonObject &body);

    QPointer<QLocalSocket> socket;
    PeerCredentials peer;
    int pendingPollId = -1;
    QList<QJsonObject> eventQueue;
    int number;
    QByteArray buffer;
    // Set while the rest of an over-long line is thrown away.
    bool skippingLine = false;
};
