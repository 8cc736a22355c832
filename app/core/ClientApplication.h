#pragma once

#include "core/AppState.h"
#include "core/QtSingleApplication.h"

#include <QString>

// The application object as the windows and views see it. The object itself
// sits above them all (core/application/R9Application); they reach it only
// through this class.
class ClientApplication : public QtSingleApplication
{
    Q_OBJECT
public:
    using QtSingleApplication::QtSingleApplication;

    // The process's application object; none when the process runs without
    // the client's one (tests of single views).
    static ClientApplication *instance();

    virtual AppState appState() const = 0;
    virtual void setAppState(AppState state) = 0;
    virtual void showAddSettingView() = 0;
    virtual void showStatusMessage(const QString &text) = 0;
    // Keeps a salted hash of the login password in memory for later checks.
    virtual bool savePasswordHash(const QString &password) = 0;
    // The login view will not log in by itself (no stored credentials, an
    // option switched off): a login the application promised cannot happen.
    virtual void automaticLoginDeclined() = 0;

signals:
    // The service answered the version check: the login may start.
    void serverConnectionConfirmed();
    // errorCode: the failed request's code (0 when none is known).
    void connectionFailed(int errorCode = 0);
    void connectionSucceeded();
};
