#pragma once

#include "connection/Callback.h"
#include "connection/ClientVersionTO_v1.h"
#include "connection/EmptyResult.h"
#include "connection/ISession.h"
#include "connection/User.h"

#include <QAuthenticator>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

class AppLocations;
class NetProxy;
class QNetworkAccessManager;
class ServerInfo;

// The one server session of the process: HTTP client, TLS configuration, server entry,
// logged-in user, transport key and anti-forgery token.
class R9Session : public ISession
{
    Q_OBJECT
public:
    enum SessionState {
        SESSION_OK = 0,
        SESSION_RESET = 1,
        SERVER_SESSION_TIMEOUT = 2,
        CLIENT_SESSION_TIMEOUT = 3
    };
    Q_ENUM(SessionState)

    enum ProxyAuthState {
        PROXYAUTH_NONE = 0,
        PROXYAUTH_REQUESTED = 1,
        PROXYAUTH_PENDING_SAVED = 2,
        PROXYAUTH_PENDING_NEW = 3,
        PROXYAUTH_SUCCESS = 4,
        PROXYAUTH_FAILED = 5
    };

    static R9Session *instance();

    // Brand information; its apiVersion selects the older request paths.
    static AppLocations *s_appLocations;

    ~R9Session() override;

    void preconnect(ServerInfo *server);
    ServerInfo *server() const;
    QString accountName() const;
    qint64 userId() const;

    void getClientVersion(Callback<ClientVersionTO_v1> callback);
    void checkSessionStatus();
    void resetSession();

    QString serverUrl() override;
    QNetworkAccessManager *networkAccessManager() override;
    QSslConfiguration sslConfiguration() override;
    int nextRequestId() override;
    void setXsrfToken(QByteArray token) override;
    QByteArray xsrfToken() override;
    QByteArray sessionKey() override;
    void setSessionKey(QByteArray key) override;
    QString serverId() override;
    void setUser(const User &user) override;
    void requestSuccessful() override;
    void requestFailed(ErrorCode code) override;
    void setIgnoreSslErrors(bool ignore) override;
    bool ignoreSslErrors() override;

    ProxyAuthState proxyAuthState() const { return m_proxyAuthState; }

signals:
    void sessionTimeout(R9Session::SessionState errCode, ErrorCode netErrCode);
    void serverAuthenticationRequired(QNetworkReply *reply, QAuthenticator *auth);
    void proxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator *auth, bool *canceled);
    void sslErrors(QNetworkReply *reply, QList<QSslError> errors);

private slots:
    void on_finishedCheckSessionStatus(EmptyResult result);
    void on_serverAuthenticationRequired(QNetworkReply *reply, QAuthenticator *auth);
    void on_proxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator *auth);
    void on_networkAccessManagerSslErrors(QNetworkReply *reply, QList<QSslError> errors);
    void on_setCookieJsessionidReceived(QNetworkCookie cookie, QUrl url);

private:
    R9Session();

    void initNetworkAccessManager();
    void askForProxyCredentials(const QNetworkProxy &proxy, QAuthenticator *auth);
    static QString proxyAuthStateName(int state);
    bool useOldPaths() const;
    // Whether a failed status check is the service saying that the session is
    // not valid, rather than a failed transport (no reply, 3xx or 5xx status,
    // no readable envelope).
    static bool isSessionRefusal(ErrorCode code, int httpStatus);

    int m_instanceNumber;
    ServerInfo *m_server = nullptr;
    QNetworkAccessManager *m_networkAccessManager = nullptr;
    QSslConfiguration m_sslConfiguration;
    ProxyAuthState m_proxyAuthState = PROXYAUTH_NONE;
    int m_proxyAuthCalls = 0;
    NetProxy *m_netProxy = nullptr;
    bool m_ignoreSslErrors = false;
    User m_user;
    QByteArray m_sessionKey;
    QByteArray m_xsrfToken;
    bool m_failureSeen = false;
    // Only one status check at a time: a check whose envelope fails would otherwise start the next.
    bool m_statusCheckPending = false;
    int m_statusCheckHttpStatus = 0;
};

Q_DECLARE_METATYPE(R9Session::SessionState)
