#pragma once

#include <QApplication>
#include <QLockFile>
#include <QScopedPointer>

class QLocalServer;

// One running instance per user and program: the first instance holds a
// lock file and serves a local socket in the user's socket folder; later
// starts see the lock and may send the first one a text.
class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(int &argc, char **argv, bool GUIenabled = true);
    ~QtSingleApplication() override;

    bool isRunning();
    bool sendMessage(const QString &message, int timeout = 5000);
    // Program path in lower case and the user; also names the lock and socket.
    QString id() const;

    // Lock-file and socket names derived from an identity.
    static QString peerName(const QString &identity);

signals:
    void messageReceived(const QString &message);

private slots:
    void receiveConnection();

private:
    void startPeer();

    QString m_id;
    QString m_socketName;
    QScopedPointer<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
};
