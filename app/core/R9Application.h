/*
 * Gives the process one object through which the login state, the server list and connection
 * events are reached. A state change goes through setAppState(), which stores the value and then
 * emits appStateChanged().
 */
#pragma once

#include "connection/ClientVersionTO_v1.h"

#include <QApplication>

class AppLocations;
class ApplicationLog;
class ServerList;

enum AppState { STATE_INITIAL = 0, STATE_LOGGED_OUT = 1, STATE_LOGGED_IN = 2 };

// The client's application object (reduced form): the state and the
// process-wide signals the session screens use.
class R9Application : public QApplication
{
    Q_OBJECT
public:
    // QApplication keeps the reference to argc, so argc and argv must outlive this object.
    R9Application(ApplicationLog *log, AppLocations *locations, int &argc, char **argv);
    ~R9Application() override;

    static R9Application *instance();

    AppState appState() const { return m_appState; }
    void setAppState(AppState state);
    ServerList *serverList() const { return m_serverList; }

signals:
    void newClientAvailable(ClientVersionTO_v1 clientVersion, bool upgradeRequired);
    void appStateChanged(AppState newStatus);
    void serverConnectionConfirmed();
    void sessionTimeout();
    void connectionFailed();
    void connectionSucceeded();

private:
    // Both pointers are borrowed: the destructor does not delete them. The server list is a
    // QObject child and goes with this object.
    AppLocations *m_locations;
    ApplicationLog *m_log;
    AppState m_appState = STATE_INITIAL;
    ServerList *m_serverList;
};
