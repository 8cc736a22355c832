#pragma once

#include "connection/ErrorCode.h"
#include "connection/ILoginRI.h"
#include "connection/LogoutTO_v1.h"
#include "connection/Nothing.h"
#include "connection/R9Session.h"
#include "connection/Result.h"
#include "connection/TwoFactorMethod.h"

#include <QMap>
#include <QObject>
#include <QString>

class FileSafeDao;
class LoginRI;
class ServerList;

// The one place through which the client logs in and out; announces the outcome.
class LoginController : public QObject
{
    Q_OBJECT
public:
    LoginController(ServerList *serverList, FileSafeDao *fileSafeDao, LoginRI *loginRI);

    bool isLoggedIn() const;

signals:
    void loginFailed(ErrorCode, QString message);
    void loggedIn();
    void loggedOut();
    void logoutStarted();
    void tanRequired(bool userError);
    void twoFactorMethodsChanged(QMap<TwoFactorMethod, TwoFactorMethodState> supported2fa);
    void mobileNumberChanged(QString mobileNumber);
    void smsCodeReferenceChanged(QString reference);
    void photoTanChanged(QString photoTan);
    void iTanChanged(QString iTan);
    // A method's challenge could not be had; the login waits for another choice.
    void tanMethodFailed(TwoFactorMethod method, ErrorCode code, QString message);
    void progress(ILoginRI::Step loginStep);
    // The session's time-out, passed on while a user is logged in.
    void sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);

public slots:
    void doLogin(QString username, QString password);
    void doLogout();
    void selectTanMethod(TwoFactorMethod method);
    void setTanCode(QString code);

private slots:
    void on_loginFinished(Result<Nothing> result);
    void on_logoutFinished(Result<LogoutTO_v1> result);

private:
    void routeSessionTimeout(bool on);

    ServerList *m_serverList;
    FileSafeDao *m_fileSafeDao;
    LoginRI *m_loginRI;
    bool m_loggedIn;
    QMetaObject::Connection m_timeoutRoute;
    // While loggedOut is out, the session still holds the old login's state:
    // a login asked for then (an automatic one) starts once it is reset.
    bool m_endingLogout = false;
    bool m_loginAfterLogout = false;
    QString m_nextUsername;
    QString m_nextPassword;
};
