#pragma once

#include <QApplication>
#include <QByteArray>

class AppLocations;
class ApplicationLog;
class ServerList;

// The client's application object (reduced form): the services the session
// screens reach through it.
class R9Application : public QApplication
{
    Q_OBJECT
public:
    R9Application(ApplicationLog *log, AppLocations *locations, int &argc, char **argv);
    ~R9Application() override;

    static R9Application *instance();

    int appState() const { return m_appState; }
    ServerList *serverList() const { return m_serverList; }

    // Keeps a salted hash of the login password in memory only; false when
    // the key derivation failed.
    bool savePasswordHash(const QString &password);
    bool checkPasswordHash(const QString &password) const;

    void showStatusMessage(const QString &text);

signals:
    void serverConnectionConfirmed();

private:
    ApplicationLog *m_log;
    AppLocations *m_locations;
    int m_appState = 0;
    ServerList *m_serverList;
    QByteArray m_passwordSalt;
    QByteArray m_passwordHash;
};
