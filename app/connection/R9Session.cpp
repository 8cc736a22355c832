/*
 * Runs the single server session: it owns the HTTP client, hands out the TLS settings, tokens and
 * ids that requests need, and hears from them whether they succeeded. The first failure after a
 * success starts a status check, and only a clear refusal from the server is announced as a
 * session timeout. Proxy challenges drive a small state machine that tries stored credentials
 * first, then asks the user, and saves new ones once a request succeeds. resetSession() swaps the
 * HTTP client, so the pointer from networkAccessManager() must not be kept across it.
 */
#include "connection/R9Session.h"

#include "connection/NetProxy.h"
#include "connection/Request.h"
#include "connection/SslUtil.h"
#include "connection/TrackingCookieJar.h"
#include "core/AppLocations.h"
#include "core/ServerInfo.h"
#include "core/TextUtil.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

namespace {

// Set by instance() and cleared by the destructor, so a call to instance() after deletion builds a
// new session.
R9Session *s_instance = nullptr;
int s_sessionCounter = 0;
int s_requestIdCounter = 0;

// The old HTTP client lives on this long after a reset, so replies on it can finish.
const int kOldNetworkAccessManagerLifetimeMs = 50000;

} // namespace

AppLocations *R9Session::s_appLocations = nullptr;

// Creates the session on first use. There is no lock around the check, so the first call must not
// race with another thread.
R9Session *R9Session::instance()
{
    if (!s_instance) {
        s_instance = new R9Session();
        qDebug("R9Session::instance: new R9Session %p", static_cast<void *>(s_instance));
    }
    return s_instance;
}

R9Session::R9Session()
    : m_instanceNumber(s_sessionCounter)
    , m_sslConfiguration(QSslConfiguration::defaultConfiguration())
{
    // Registration under these names lets the types travel through queued signal connections,
    // which copy their arguments by type name.
    qRegisterMetaType<R9Session::SessionState>("R9Session::SessionState");
    qRegisterMetaType<ErrorCode>("ErrorCode");
    qRegisterMetaType<EmptyResult>("EmptyResult");

    qDebug("R9Session: init %p instance: %d", static_cast<void *>(this), m_instanceNumber);
    // The instance number was taken before this step and the client's name is built after it, so
    // instance 0 owns the client NAM-s1.
    ++s_sessionCounter;

    m_networkAccessManager = new QNetworkAccessManager();
    m_networkAccessManager->setObjectName(QStringLiteral("NAM-s%1").arg(s_sessionCounter));
    initNetworkAccessManager();

    m_user = User();

    // This value selects exactly TLS 1.2, not a minimum version. preconnect() uses the same
    // configuration that sslConfiguration() gives out.
    m_sslConfiguration.setProtocol(QSsl::TlsV1_2);
    qDebug("R9Session: ca certs: %d", m_sslConfiguration.caCertificates().size());
}

R9Session::~R9Session()
{
    // The client was created without a parent, so nothing else would free it. Clients retired by
    // resetSession() are not covered here; their own timers delete them.
    delete m_networkAccessManager;
    delete m_netProxy;
    qDebug("R9Session::destructor instance %d", s_sessionCounter);
    if (s_instance == this)
        s_instance = nullptr;
}

// Must run for each new client, in the constructor and after a reset, or its TLS errors and
// authentication requests would reach nobody.
void R9Session::initNetworkAccessManager()
{
    TrackingCookieJar *jar = new TrackingCookieJar(m_networkAccessManager);
    // The client takes ownership of the jar, so the cookies go away together with the client they
    // belong to.
    m_networkAccessManager->setCookieJar(jar);
    connect(jar, &TrackingCookieJar::setCookieJsessionidReceived, this, &R9Session::on_setCookieJsessionidReceived,
            Qt::UniqueConnection);
    connect(m_networkAccessManager, &QNetworkAccessManager::sslErrors, this,
            &R9Session::on_networkAccessManagerSslErrors, Qt::UniqueConnection);
    connect(m_networkAccessManager, &QNetworkAccessManager::authenticationRequired, this,
            &R9Session::on_serverAuthenticationRequired, Qt::UniqueConnection);
    // Qt reads the authenticator as soon as the signal returns, so this connection has to stay
    // direct and the slot must fill it before returning.
    connect(m_networkAccessManager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &R9Session::on_proxyAuthenticationRequired, Qt::UniqueConnection);
}

// Remembers the server and, where possible, opens the TLS connection early so that the first
// request need not wait for the handshake. The server object is not owned and must outlive its use
// here; null clears it.
void R9Session::preconnect(ServerInfo *server)
{
    m_server = server;
    if (!server)
        return;
    const QUrl url(server->url(), QUrl::TolerantMode);
    const QString host = url.host(QUrl::FullyDecoded);
    const QString scheme = url.scheme();
    const int port = url.port();
    if (port < 0)
        return;
    // Nothing but TLS: a plain address opens no connection (requests to it
    // are refused before they start).
    if (scheme == QLatin1String("https"))
        m_networkAccessManager->connectToHostEncrypted(host, static_cast<quint16>(port), m_sslConfiguration);
}

ServerInfo *R9Session::server() const
{
    return m_server;
}

QString R9Session::accountName() const
{
    return m_user.accountName();
}

qint64 R9Session::userId() const
{
    return m_user.id();
}

// Without application locations the newer paths are used.
bool R9Session::useOldPaths() const
{
    return s_appLocations && s_appLocations->apiVersion == 1;
}

void R9Session::getClientVersion(Callback<ClientVersionTO_v1> callback)
{
    Request *request = Request::get(useOldPaths() ? QStringLiteral("/rest/public/1/version/sync")
                                                  : QStringLiteral("/api/sync/1/public/version"));
    request->setTimeout(15000);
    request->sendWithCallback<ClientVersionTO_v1>(this, callback);
}

// Asks the server whether the login still stands. The answer arrives in
// on_finishedCheckSessionStatus(), and calls made until then are ignored, so a burst of failures
// costs one request.
void R9Session::checkSessionStatus()
{
    if (m_statusCheckPending)
        return;
    m_statusCheckPending = true;
    // Zero stands for no HTTP answer, which isSessionRefusal() does not count as a refusal.
    // Without this reset the status of an earlier check could be taken for that of this one.
    m_statusCheckHttpStatus = 0;
    Request *request = Request::get(useOldPaths() ? QStringLiteral("/rest/loggedin/1/clientvalidation/loggedin")
                                                  : QStringLiteral("/api/sync/1/account/clientvalidation"));
    request->setTimeout(15000);
    // The session may be deleted while the check is under way; both lambdas then find a null guard
    // and do nothing.
    QPointer<R9Session> guard(this);
    // Connected first, so the status is known when the callback below runs.
    connect(request, &Request::error, this, [guard, request]() {
        if (guard)
            guard->m_statusCheckHttpStatus = request->httpStatus();
    }, Qt::DirectConnection);
    request->sendWithCallback<Nothing>(this, [guard](const EmptyResult &result) {
        if (guard)
            guard->on_finishedCheckSessionStatus(result);
    });
}

// Decides whether a failed check really speaks against the session. HTTP 401 does whatever the
// code, and so does 200 with EC_STATUS_10910; 503, 0 and 200 with EC_EMPTY_RESPONSE do not.
bool R9Session::isSessionRefusal(ErrorCode code, int httpStatus)
{
    if (httpStatus >= 400 && httpStatus <= 499)
        return true;
    if (httpStatus < 200 || httpStatus > 299)
        return false;
    // A delivered envelope whose status is a failure; an empty or unreadable
    // body (a captive portal, say) is no answer of the service.
    switch (code) {
    case EC_RESPONSE_STATUS:
    case EC_STATUS_10904:
    case EC_STATUS_10907:
    case EC_STATUS_10910:
    case EC_STATUS_10911:
        return true;
    default:
        return false;
    }
}

void R9Session::on_finishedCheckSessionStatus(EmptyResult result)
{
    // Cleared before any return, since otherwise no further check could ever start.
    m_statusCheckPending = false;
    if (result.isOk())
        return;
    if (!isSessionRefusal(result.errorCode(), m_statusCheckHttpStatus)) {
        qWarning("R9Session::on_finishedCheckSessionStatus: no answer about the session (code %d, HTTP %d): %s",
                 static_cast<int>(result.errorCode()), m_statusCheckHttpStatus,
                 qUtf8Printable(escapeNonPrintable(result.errorMessage())));
        // Not a verdict: the next failed request asks again.
        m_failureSeen = false;
        return;
    }
    // m_failureSeen is left as it is, so after a refusal further failures start no new check until
    // a request succeeds.
    emit sessionTimeout(SERVER_SESSION_TIMEOUT, result.errorCode());
}

// Replaces the HTTP client, and with it the cookies and open connections, and forgets the proxy
// login state. Server, user, XSRF token and session key stay as they are.
void R9Session::resetSession()
{
    qDebug("R9Session::resetSession; instance: %d", m_instanceNumber);
    if (m_networkAccessManager) {
        // The old client cannot be deleted here: a cancelled proxy prompt calls this method from
        // inside one of that client's own signals.
        QNetworkAccessManager *old = m_networkAccessManager;
        // As a child of the old client the timer needs no cleanup of its own and keeps running
        // even if the session is deleted first.
        QTimer *deletion = new QTimer(old);
        deletion->setSingleShot(true);
        connect(deletion, &QTimer::timeout, old, [old]() {
            // Requests still running on it report an abort instead of vanishing with it.
            const QList<Request *> requests = old->findChildren<Request *>(QString(), Qt::FindDirectChildrenOnly);
            for (Request *request : requests)
                request->abort();
            // Deferred to the event loop so that handlers set off by the aborts can finish while
            // the client still exists.
            old->deleteLater();
        });
        deletion->start(kOldNetworkAccessManagerLifetimeMs);
        m_networkAccessManager = nullptr;
    }
    m_networkAccessManager = new QNetworkAccessManager();
    m_networkAccessManager->setObjectName(QStringLiteral("NAM-r%1").arg(s_sessionCounter));
    initNetworkAccessManager();

    // The new client has not answered any proxy challenge yet, so the next one starts again with
    // the stored credentials.
    m_proxyAuthState = PROXYAUTH_NONE;
    delete m_netProxy;
    m_netProxy = nullptr;
}

// Gives an empty string while no server is set, as serverId() does.
QString R9Session::serverUrl()
{
    return m_server ? m_server->url() : QString(QLatin1String(""));
}

QNetworkAccessManager *R9Session::networkAccessManager()
{
    return m_networkAccessManager;
}

QSslConfiguration R9Session::sslConfiguration()
{
    return m_sslConfiguration;
}

int R9Session::nextRequestId()
{
    // The counter is shared by all sessions of the process and starts at 1, so ids stay distinct
    // even after the session is recreated.
    return ++s_requestIdCounter;
}

void R9Session::setXsrfToken(QByteArray token)
{
    m_xsrfToken = token;
}

QByteArray R9Session::xsrfToken()
{
    return m_xsrfToken;
}

QByteArray R9Session::sessionKey()
{
    return m_sessionKey;
}

void R9Session::setSessionKey(QByteArray key)
{
    m_sessionKey = key;
}

QString R9Session::serverId()
{
    return m_server ? m_server->prefix() : QString(QLatin1String(""));
}

void R9Session::setUser(const User &user)
{
    m_user = user;
}

// Ends a row of failures, so the next failure may trigger a status check again, and confirms proxy
// credentials that were waiting for proof.
void R9Session::requestSuccessful()
{
    m_failureSeen = false;
    if (m_proxyAuthState == PROXYAUTH_PENDING_SAVED) {
        qDebug("R9Session::requestSuccessful: Proxy authentication ok");
        m_proxyAuthState = PROXYAUTH_SUCCESS;
    } else if (m_proxyAuthState == PROXYAUTH_PENDING_NEW) {
        qDebug("R9Session::requestSuccessful: New proxy authentication ok");
        if (m_netProxy) {
            // Typed credentials are stored only now, after a request got through with them, so a
            // mistyped password does not reach the settings.
            m_netProxy->saveToSettings();
            qDebug("R9Session::requestSuccessful: New proxy authentication saved");
        }
        m_proxyAuthState = PROXYAUTH_SUCCESS;
    }
}

// Three failures in a row lead to one status check: the first starts it and sets m_failureSeen,
// and the other two find the flag set.
void R9Session::requestFailed(ErrorCode code)
{
    // A proxy refusal says nothing about the server session, so it starts no check; it only drops
    // the credentials that were on trial.
    if (code == EC_PROXY_AUTH) {
        if (m_proxyAuthState == PROXYAUTH_PENDING_SAVED || m_proxyAuthState == PROXYAUTH_PENDING_NEW) {
            delete m_netProxy;
            m_netProxy = nullptr;
            m_proxyAuthState = PROXYAUTH_FAILED;
        }
        m_failureSeen = true;
        return;
    }
    // Returns before m_failureSeen is touched, so this code does not use up the check for a later
    // failure.
    if (code == EC_STATUS_10907)
        return;
    if (!m_failureSeen)
        checkSessionStatus();
    m_failureSeen = true;
}

void R9Session::setIgnoreSslErrors(bool ignore)
{
    m_ignoreSslErrors = ignore;
}

bool R9Session::ignoreSslErrors()
{
    return m_ignoreSslErrors;
}

QString R9Session::proxyAuthStateName(int state)
{
    switch (state) {
    case PROXYAUTH_NONE:
        return QStringLiteral("PROXYAUTH_NONE");
    case PROXYAUTH_REQUESTED:
        return QStringLiteral("PROXYAUTH_REQUESTED");
    case PROXYAUTH_PENDING_SAVED:
        return QStringLiteral("PROXYAUTH_PENDING_SAVED");
    case PROXYAUTH_PENDING_NEW:
        return QStringLiteral("PROXYAUTH_PENDING_NEW");
    case PROXYAUTH_SUCCESS:
        return QStringLiteral("PROXYAUTH_SUCCESS");
    case PROXYAUTH_FAILED:
        return QStringLiteral("PROXYAUTH_FAILED");
    default:
        return QStringLiteral("PROXYAUTH_UNKNOWN");
    }
}

// Called for each proxy challenge. With nothing stored, the state goes from NONE through REQUESTED
// and the user prompt to PENDING_NEW, and requestSuccessful() makes it SUCCESS. With a stored set
// it goes to PENDING_SAVED instead, and a further challenge there means that the set was refused.
void R9Session::on_proxyAuthenticationRequired(QNetworkProxy proxy, QAuthenticator *auth)
{
    ++m_proxyAuthCalls;
    qDebug("R9Session::on_proxyAuthenticationRequired: Proxy auth state: %s (%d calls)",
           qUtf8Printable(proxyAuthStateName(m_proxyAuthState)), m_proxyAuthCalls);

    if (m_proxyAuthState == PROXYAUTH_SUCCESS || m_proxyAuthState == PROXYAUTH_FAILED) {
        // A new request starts over instead of failing until the next logout.
        qDebug("R9Session::on_proxyAuthenticationRequired: %s: new proxy authentication request, start over",
               qUtf8Printable(proxyAuthStateName(m_proxyAuthState)));
        if (m_proxyAuthState == PROXYAUTH_SUCCESS) {
            // The proxy refuses what it took before (its password changed): the
            // stored set is that one, so it must not be offered again.
            if (m_netProxy)
                NetProxy::removeFromSettings(m_netProxy->url());
            else
                NetProxy::removeFromSettings(proxy.hostName(), proxy.port());
        }
        m_proxyAuthState = PROXYAUTH_NONE;
    }

    switch (m_proxyAuthState) {
    case PROXYAUTH_NONE: {
        qDebug("R9Session::on_proxyAuthenticationRequired: Proxy auth required");
        // Set before the user is asked, so a challenge that arrives while this first prompt is
        // open lands in the REQUESTED case and opens no second one.
        m_proxyAuthState = PROXYAUTH_REQUESTED;
        NetProxy *saved = new NetProxy();
        const bool found = saved->loadFromSettings(proxy.hostName(), proxy.port());
        qDebug("R9Session::on_proxyAuthenticationRequired: Search proxy creds for: %s:%d (found:%s)",
               qUtf8Printable(escapeNonPrintable(proxy.hostName())), proxy.port(), found ? "yes" : "no");
        if (found) {
            delete m_netProxy;
            // Ownership passes to the member, which keeps the address at hand for removing the set
            // should the proxy refuse it.
            m_netProxy = saved;
            auth->setUser(m_netProxy->user());
            auth->setPassword(m_netProxy->password());
            m_proxyAuthState = PROXYAUTH_PENDING_SAVED;
        } else {
            delete saved;
            askForProxyCredentials(proxy, auth);
        }
        break;
    }
    case PROXYAUTH_REQUESTED:
        qDebug("R9Session::on_proxyAuthenticationRequired: PROXYAUTH_REQUESTED: Invalid proxy auth state here");
        break;
    case PROXYAUTH_PENDING_SAVED:
        qDebug("R9Session::on_proxyAuthenticationRequired: Previous proxy auth from settings did not work");
        // The refused set is removed before asking, or the next start would offer it again.
        if (m_netProxy)
            NetProxy::removeFromSettings(m_netProxy->url());
        else
            NetProxy::removeFromSettings(proxy.hostName(), proxy.port());
        askForProxyCredentials(proxy, auth);
        break;
    // Nothing has to be removed here, because typed credentials are not stored before they have
    // worked.
    case PROXYAUTH_PENDING_NEW:
        qDebug("R9Session::on_proxyAuthenticationRequired: Previous proxy auth by user did not work, ask again");
        askForProxyCredentials(proxy, auth);
        break;
    default:
        qDebug("R9Session::on_proxyAuthenticationRequired: Invalid proxy auth state (reset to NONE)");
        m_proxyAuthState = PROXYAUTH_NONE;
        break;
    }
    qDebug("R9Session::on_proxyAuthenticationRequired: Proxy auth new state: %s",
           qUtf8Printable(proxyAuthStateName(m_proxyAuthState)));
}

// Lets the user interface fill the authenticator and puts the result on trial. The outcome is read
// as soon as the signal returns, so receivers must be connected directly.
void R9Session::askForProxyCredentials(const QNetworkProxy &proxy, QAuthenticator *auth)
{
    bool canceled = false;
    emit pause();
    // The receiver writes through a pointer to a local variable; a queued receiver would write to
    // it after it is gone.
    emit proxyAuthenticationRequired(proxy, auth, &canceled);
    emit resume();
    qDebug("R9Session::askForProxyCredentials: Proxy auth creds received (user: %s, canceled:%s)",
           qUtf8Printable(escapeNonPrintable(auth->user())), canceled ? "true" : "false");
    if (canceled) {
        // The reset also puts the proxy state back to NONE, so this path must return before
        // PENDING_NEW is set below.
        resetSession();
        return;
    }
    NetProxy *entered = new NetProxy();
    entered->setUrl(proxy.hostName(), proxy.port());
    entered->setUser(auth->user());
    entered->setPassword(auth->password());
    delete m_netProxy;
    m_netProxy = entered;
    m_proxyAuthState = PROXYAUTH_PENDING_NEW;
}

// Logs the errors and passes them on without ignoring any. A receiver that wants to go on must
// tell the reply so before this signal returns, which calls for a direct connection.
void R9Session::on_networkAccessManagerSslErrors(QNetworkReply *reply, QList<QSslError> errors)
{
    QString text;
    for (const QSslError &error : errors) {
        // The first error puts the total in front and later ones add a comma, so two errors read
        // like [2]: (name:code), (name:code).
        if (text.isEmpty())
            text = QStringLiteral("[%1]:").arg(errors.size());
        else
            text += QLatin1Char(',');
        text += QStringLiteral(" (") + SslUtil::sslErrorName(error.error()) + QLatin1Char(':') +
                QString::number(static_cast<int>(error.error())) + QLatin1Char(')');
    }
    qWarning("R9Session::on_networkAccessManagerSslErrors: SSL errors: %s", qUtf8Printable(text));
    emit sslErrors(reply, errors);
}

void R9Session::on_serverAuthenticationRequired(QNetworkReply *reply, QAuthenticator *auth)
{
    qDebug("R9Session::on_serverAuthenticationRequired: Authentication required for http call");
    // Passed on unanswered: a receiver has to fill the authenticator during this call, otherwise
    // the request ends with an authentication error.
    emit serverAuthenticationRequired(reply, auth);
}

void R9Session::on_setCookieJsessionidReceived(QNetworkCookie cookie, QUrl url)
{
    qDebug("R9Session::on_setJsessionCookieReceived: url:'%s' name:'%s' path:'%s'",
           qUtf8Printable(escapeNonPrintable(url.toString())), cookie.name().constData(),
           qUtf8Printable(escapeNonPrintable(cookie.path())));
    qDebug("## R9Session: sid: s%8.8s", cookie.value().constData());
}
