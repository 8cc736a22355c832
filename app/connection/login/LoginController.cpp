/*
 * Guards the way into LoginRI and keeps the client's logged-in flag in step with its results. A
 * login runs from doLogin() through LoginRI to on_loginFinished(), a logout from doLogout() to
 * on_logoutFinished(), which also empties the shared R9Session. The session's login generation is
 * advanced when a login succeeds, when a logout starts and when it ends. A login requested while
 * the logout is being wound up is parked and started last, so it never meets the old session
 * state.
 */
#include "connection/login/LoginController.h"

#include "connection/login/LoginRI.h"
#include "connection/NetProxy.h"
#include "connection/R9Session.h"
#include "core/ServerInfo.h"
#include "core/ServerList.h"
#include "core/TextUtil.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

LoginController::LoginController(ServerList *serverList, FileSafeDao *fileSafeDao, LoginRI *loginRI)
    : QObject(nullptr)
    , m_serverList(serverList)
    , m_fileSafeDao(fileSafeDao)
    , m_loginRI(loginRI)
    , m_loggedIn(false)
{
    // LoginRI's signals pass straight through, so dialogs need to know this class alone. The
    // session's time-out is left out here because its route exists only between login and logout.
    connect(m_loginRI, &LoginRI::tanRequired, this, &LoginController::tanRequired);
    connect(m_loginRI, &LoginRI::twoFactorMethodsChanged, this, &LoginController::twoFactorMethodsChanged);
    connect(m_loginRI, &LoginRI::mobileNumberChanged, this, &LoginController::mobileNumberChanged);
    connect(m_loginRI, &LoginRI::smsCodeReferenceChanged, this, &LoginController::smsCodeReferenceChanged);
    connect(m_loginRI, &LoginRI::photoTanChanged, this, &LoginController::photoTanChanged);
    connect(m_loginRI, &LoginRI::iTanChanged, this, &LoginController::iTanChanged);
    connect(m_loginRI, &LoginRI::tanMethodFailed, this, &LoginController::tanMethodFailed);
    connect(m_loginRI, &LoginRI::progress, this, &LoginController::progress);
}

void LoginController::routeSessionTimeout(bool on)
{
    // Dropping the old route first keeps at most one in place: two calls with true still give one
    // sessionTimeout per time-out. Before the first login there is nothing to drop and the call
    // has no effect.
    disconnect(m_timeoutRoute);
    if (on)
        m_timeoutRoute = connect(R9Session::instance(), &R9Session::sessionTimeout, this,
                                 &LoginController::sessionTimeout);
}

bool LoginController::isLoggedIn() const
{
    return m_loggedIn;
}

void LoginController::doLogin(QString username, QString password)
{
    if (m_loggedIn) {
        qWarning("Already logged in!");
        return;
    }
    // Reached when a slot on loggedOut asks for a login directly. Only one request is kept: a
    // second one replaces the name and password of the first.
    if (m_endingLogout) {
        qDebug("LoginController::doLogin: starts when the logout has ended");
        m_loginAfterLogout = true;
        m_nextUsername = username;
        m_nextPassword = password;
        return;
    }
    ServerInfo *server = m_serverList->selectedServer();
    qDebug("LoginController::doLogin (server: '%s' (%s) username: '%s')", qUtf8Printable(server->url()),
           qUtf8Printable(server->prefix()), qUtf8Printable(escapeNonPrintable(username)));
    NetProxy::checkNetworkProxy(QUrl(server->url()));
    R9Session::instance()->preconnect(server);

    // The answer may come after this object is gone; the QPointer is null by then and the result
    // is dropped.
    QPointer<LoginController> self(this);
    m_loginRI->doLogin(username.toLower(), password, [self](const Result<Nothing> &result) {
        if (self)
            self->on_loginFinished(result);
    });
}

void LoginController::on_loginFinished(Result<Nothing> result)
{
    qDebug("LoginController::on_loginFinished: ok: %s", result.isOk() ? "yes" : "no");
    if (result.isOk()) {
        qDebug("LoginController: connecting session and filesafes signals");
        routeSessionTimeout(true);
        // Advanced before loggedIn goes out, so requests that listeners send from that signal
        // already belong to the new login.
        R9Session::instance()->advanceLoginGeneration();
        emit loggedIn();
        m_loggedIn = true;
    } else {
        emit loginFailed(result.errorCode(), result.errorMessage());
    }
}

// A second click in a code dialog, or one that comes after the login ended,
// must not reach a login that does not wait for it.
void LoginController::selectTanMethod(TwoFactorMethod method)
{
    if (!m_loginRI->waitsForMethodChoice()) {
        qWarning("LoginController::selectTanMethod: no login waits for a second-factor method");
        return;
    }
    m_loginRI->selectTanMethod(method);
}

void LoginController::setTanCode(QString code)
{
    if (!m_loginRI->waitsForCode()) {
        qWarning("LoginController::setTanCode: no login waits for a second-factor code");
        return;
    }
    m_loginRI->setTanCode(code);
}

void LoginController::doLogout()
{
    // The flag stays true until the answer arrives, so isLoggedIn() still says yes and doLogin()
    // still refuses while the logout request is under way.
    if (!m_loggedIn) {
        qWarning("Not logged in!");
        return;
    }
    // From here on answers to this login's requests are stale.
    R9Session::instance()->advanceLoginGeneration();
    emit logoutStarted();
    QPointer<LoginController> self(this);
    m_loginRI->logout([self](const Result<LogoutTO_v1> &result) {
        if (self)
            self->on_logoutFinished(result);
    });
}

void LoginController::on_logoutFinished(Result<LogoutTO_v1> result)
{
    // The result is only logged: a failed logout request, too, ends the login on this side. The
    // flag must drop before loggedOut is emitted, or a login requested from that signal would be
    // refused instead of parked.
    m_loggedIn = false;
    R9Session::instance()->advanceLoginGeneration();
    qDebug("LoginController::on_logoutFinished: ok: %s", result.isOk() ? "yes" : "no");
    // The logged-out user's secrets do not stay behind in the session, and
    // whatever reacts to loggedOut already sees no account.
    R9Session *session = R9Session::instance();
    session->setUser(User());
    session->setSessionKey(QByteArray());
    session->setXsrfToken(QByteArray());
    m_endingLogout = true;
    emit loggedOut();
    // The route goes before the reset, so a time-out signalled during resetSession() is not passed
    // on as one of a logged-in user.
    routeSessionTimeout(false);
    session->resetSession();
    m_endingLogout = false;
    // m_endingLogout is already false here; otherwise doLogin() would park the same request again.
    // The stored copies are emptied before the call, so the members hold no password while the new
    // login runs.
    if (m_loginAfterLogout) {
        m_loginAfterLogout = false;
        const QString username = std::move(m_nextUsername);
        QString password = std::move(m_nextPassword);
        m_nextUsername.clear();
        m_nextPassword.clear();
        doLogin(username, password);
        password.fill(QLatin1Char('\0'));
    }
}
