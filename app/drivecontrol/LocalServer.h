#pragma once

#include <QObject>

class ClientConnection;
class QLocalServer;

// Serves the daemons' socket; one ClientConnection per connected daemon.
class LocalServer : public QObject
{
    Q_OBJECT
public:
    explicit LocalServer(QObject *parent = nullptr);

    // name is the socket's name in the per-user socket folder. Throws
    // std::runtime_error when listening fails.
    void listen(const QString &name);
    QString fullServerName() const;

signals:
    void newClient(ClientConnection *connection);

private slots:
    void newConnection();

private:
    QLocalServer *server;
};
