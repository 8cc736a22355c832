#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtPlugin>

class QLocalServer;
class QLocalSocket;

namespace orbelin::crash {

class IServer
{
public:
    virtual bool start() = 0;
};

} // namespace orbelin::crash

Q_DECLARE_INTERFACE(orbelin::crash::IServer, "IServer")

namespace orbelin::crash {

// Serves the crash socket. A process registers with one line
// {"pid":P,"program":"name"} and is told {"dumps":"<folder>"}; when it
// crashes it writes its dump there and sends {"dump":"<file>"}. Only
// processes of this user are served (socket folder mode and SO_PEERCRED).
// The server ends when the process that started it goes away.
class Server : public QObject, public IServer
{
    Q_OBJECT
    Q_INTERFACES(orbelin::crash::IServer)
public:
    Server(const QString &pipeName, const QString &dumpPath);
    ~Server() override;

    bool start() override;

private slots:
    void onNewConnection();

private:
    void onLine(QLocalSocket *socket, const QByteArray &line);
    void onClientGone(QLocalSocket *socket);

    QString m_pipeName;
    QString m_dumpPath;
    bool m_usable = false;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, qint64> m_pids;
};

} // namespace orbelin::crash
