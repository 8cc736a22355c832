/*
 * Runs an SRP login as a chain of requests in which each answer triggers the next step: create a
 * session, identify the user, exchange proofs, pick a second factor if the server wants one,
 * conclude with the key, then fetch the XSRF token. The chain ends in finishLogin() or
 * failLogin(), which both reset all login state before they call back. m_attempt ties answers to
 * their login, and each reset makes older ones stale. The session key is set midway, once the
 * client's proof is computed, and is taken back if the login fails.
 */
#include "connection/login/LoginRI.h"

#include "connection/ISession.h"
#include "connection/Request.h"
#include "connection/ResponseEnvelope.h"
#include "connection/SrpClientSteps.h"
#include "core/AppLocations.h"
#include "core/CredentialStore.h"
#include "core/TextUtil.h"
#include "database/UserDao.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QUrlQuery>

#include <exception>
#include <functional>
#include <stdexcept>

namespace {

const QString kLoginPath = QStringLiteral("/api/sync/1/auth/login");
const QString kXsrfPath = QStringLiteral("/api/sync/1/account/xsrfToken");
const QString kLogoutPath = QStringLiteral("/api/sync/1/account/logout");

// Two lower-case digits per byte, leading zeros kept: the bytes 10 and 255 give "0aff".
QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

LoginRI::LoginRI(CredentialStore *credentialStore, UserDao *userDao, AppLocations *appLocations, ISession *session,
                 DbInfo deviceInfo, QObject *parent)
    : GenericRI(session, parent)
    , m_userDao(userDao)
    , m_appLocations(appLocations)
    , m_credentialStore(credentialStore)
    , m_deviceInfo(deviceInfo)
{
    // Signals that carry these types can cross a queued connection only once the types are
    // registered.
    qRegisterMetaType<ILoginRI::Step>("ILoginRI::Step");
    qRegisterMetaType<EmptyResult>("EmptyResult");
    registerTwoFactorMetaTypes();
    resetLogin();
}

LoginRI::~LoginRI()
{
    // A login still running gets no callback from here; its later answers find a null QPointer in
    // sendStep().
    delete m_srpClient;
}

// Matches the text, regardless of case, against the names in the State enum, so "logged_in" gives
// LOGGED_IN. Empty text counts as INVALID and a name the enum lacks gives -1. A new server state
// therefore needs an enum entry spelled exactly like it, in upper case.
int LoginRI::parseLoginState(const QString &text)
{
    if (text.isEmpty())
        return INVALID;
    const QMetaEnum states = QMetaEnum::fromType<LoginRI::State>();
    bool ok = false;
    const int value = states.keyToValue(text.toUpper().toLatin1().constData(), &ok);
    return ok ? value : -1;
}

// Login steps share one path and are told apart by the "step" field of the body, which the caller
// must have set.
Request *LoginRI::postStep(const QJsonObject &body)
{
    Request *request = Request::postJson(kLoginPath, QJsonDocument(body));
    m_currentRequest = request;
    return request;
}

// The handler may be a member function or a callable that takes the LoginRI and the result, as
// std::invoke serves both. It runs only if this object still exists and no reset came in between:
// a request sent in attempt 4 is ignored once resetLogin() has made it 5.
template <typename T, typename Handler>
void LoginRI::sendStep(const QJsonObject &body, Handler handler)
{
    QPointer<LoginRI> self(this);
    const quint64 attempt = m_attempt;
    postStep(body)->sendWithCallback<T>(m_session, [self, attempt, handler](const Result<T> &result) {
        if (self && self->m_attempt == attempt)
            std::invoke(handler, self.data(), result);
    });
}

void LoginRI::doLogin(QString username, QString password, Callback<Nothing> callback)
{
    qDebug("LoginRI::doLogin");
    // A login still under way is dropped without its callback being called; its pending answers
    // are stale from here on.
    resetLogin();
    m_srpClient = new SrpClientSteps(username.toLower(), password);

    const QString identity = m_srpClient->identityName();
    const QString serverId = m_session->serverId();
    m_user = m_userDao->loadOrCreateUser(identity, serverId);
    if (m_user.id() <= 0) {
        qCritical("LoginRI::doLogin: User from settings db is not valid (id:%lld, name:'%s', server:'%s')",
                  static_cast<long long>(m_user.id()), qUtf8Printable(escapeNonPrintable(identity)),
                  qUtf8Printable(escapeNonPrintable(serverId)));
        // Answered directly rather than through failLogin(), because m_loginCallback is not set
        // yet and the session key has not been touched by this login.
        invokeCallbackWithError(callback, EC_LOGIN_FAILED, QStringLiteral("Database error"));
        return;
    }
    m_loginCallback = callback;
    // From now on a failure may clear the session key, see failLogin().
    m_running = true;
    createSession();
}

void LoginRI::createSession()
{
    qDebug("SRP-0 Started");
    QJsonObject body;
    body.insert(QStringLiteral("step"), QStringLiteral("CREATE_SESSION"));
    body.insert(QStringLiteral("deviceIdentifier"), m_deviceInfo.deviceId());
    body.insert(QStringLiteral("client"), QStringLiteral("SYNC"));
    // Without an AppLocations object the version is sent as an empty string.
    body.insert(QStringLiteral("version"), m_appLocations ? m_appLocations->appVersion : QString());
    sendStep<Nothing>(body, &LoginRI::onCreateSessionResponse);
}

void LoginRI::onCreateSessionResponse(EmptyResult result)
{
    if (!m_srpClient)
        return; // the login this answer belongs to has ended
    if (!result.isOk()) {
        // The request's own error code is kept here, so the caller can tell a network failure from
        // a refused login; the next two answers report EC_LOGIN_FAILED instead.
        failLogin(result.errorCode(), result.errorMessage());
        return;
    }
    emit progress(CONTACTING_SERVER);
    identifyUser();
}

void LoginRI::identifyUser()
{
    qDebug("SRP-1 Started");
    emit progress(PREPARE_LOGIN);
    QString pubA;
    // SRP errors arrive as exceptions. They are turned into a progress step and a failed login
    // here, so they do not escape into the event loop.
    try {
        pubA = m_srpClient->calculatePubA();
    } catch (const std::runtime_error &e) {
        qCritical("SRP-1 Internal Error: calculatePubA failed: %s", e.what());
        emit progress(FAILED_PUB_A);
        failLogin(EC_LOGIN_FAILED, QString::fromUtf8(e.what()));
        return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("step"), QStringLiteral("IDENTIFY_USER"));
    body.insert(QStringLiteral("username"), m_srpClient->identityName());
    body.insert(QStringLiteral("a"), pubA);
    sendStep<IdentifyUserTO>(body, &LoginRI::onIdentifyUserResponse);
}

void LoginRI::onIdentifyUserResponse(Result<IdentifyUserTO> result)
{
    if (!m_srpClient)
        return;
    if (!result.isOk()) {
        failLogin(EC_LOGIN_FAILED, result.errorMessage());
        return;
    }
    const IdentifyUserTO &reply = result.value();
    if (parseLoginState(reply.loginState) != IDENTIFIED) {
        failLogin(EC_LOGIN_FAILED, QStringLiteral("Incorrect login state ") + reply.loginState);
        return;
    }
    // Both values must be in place before verifyM1(), since SRP derives the key from what the
    // server sent in this answer.
    m_srpClient->setB(reply.b);
    m_srpClient->setSalt(reply.salt);
    emit progress(PREPARE_LOGIN);
    verifyM1();
}

void LoginRI::verifyM1()
{
    qDebug("SRP-2 Started");
    emit progress(LOGGING_IN);
    QByteArray keyBytes;
    try {
        // The key comes before the proof because an SRP client proof is computed over the key.
        m_srpClient->calculateK(keyBytes);
    } catch (const std::runtime_error &e) {
        qCritical("Internal Error: calculateK failed: %s", e.what());
        emit progress(FAILED_K);
        failLogin(EC_LOGIN_FAILED, QString::fromUtf8(e.what()));
        return;
    }
    QString m1;
    try {
        m1 = m_srpClient->calculateM1();
    } catch (const std::runtime_error &e) {
        qCritical("Internal Error: calculateM1 failed: %s", e.what());
        emit progress(FAILED_M1);
        failLogin(EC_LOGIN_FAILED, QString::fromUtf8(e.what()));
        return;
    }
    // Stored before the server has accepted the proof. If any later step fails, failLogin()
    // removes it again, since m_running is set.
    m_session->setSessionKey(keyBytes);
    emit progress(VERIFYING_PROOF);

    QJsonObject body;
    body.insert(QStringLiteral("step"), QStringLiteral("VERIFY_M1"));
    body.insert(QStringLiteral("m1"), m1);
    sendStep<VerifyM1TO>(body, &LoginRI::onVerifyM1Response);
}

// The caller must have passed the server's proof to setM2() first. When this returns false,
// failLogin() has already run and m_srpClient is deleted, so the caller has to return at once.
bool LoginRI::checkServerProof()
{
    if (m_srpClient->checkM2())
        return true;
    failLogin(EC_LOGIN_FAILED, QStringLiteral("Server proof does not match"));
    return false;
}

void LoginRI::onVerifyM1Response(Result<VerifyM1TO> result)
{
    if (!m_srpClient)
        return;
    if (!result.isOk()) {
        failLogin(EC_LOGIN_FAILED, result.errorMessage());
        return;
    }
    const VerifyM1TO &reply = result.value();
    // Two states carry the login on: one asks for a second factor, the other concludes straight
    // away. In both the server must prove itself before anything more is sent or shown.
    const int state = parseLoginState(reply.loginState);
    if (state == PRE_AUTHENTICATED_SELECT_2FA_METHOD) {
        m_srpClient->setM2(reply.m2);
        if (!checkServerProof())
            return;
        QMap<TwoFactorMethod, TwoFactorMethodState> methods = reply.supported2faMethods;
        if (methods.contains(TwoFactorMethod::KESTRIX)) {
            bool usable = true;
            QString stored;
            // Remembered before the wait, because a nested event may end this login or start
            // another. m_user, m_srpClient and the other members may then belong to a different
            // login.
            const quint64 attempt = m_attempt;
            try {
                // Waits for the platform store; other events run meanwhile.
                stored = m_credentialStore->loadKestrixValue(m_user.serverId(), m_user.accountName());
            } catch (const std::exception &e) {
                if (attempt == m_attempt)
                    qWarning("LoginRI::onVerifyM1Response: Failed to retrieve previous kestrix value: %s", e.what());
                usable = false;
            }
            if (attempt != m_attempt)
                return; // this login ended or was replaced during the wait
            // An empty value counts like a failed load. Either way the method is taken off the
            // list, so with KESTRIX and SMS on offer the user sees SMS alone.
            if (usable && stored.isEmpty()) {
                qWarning("LoginRI::onVerifyM1Response: Failed to retrieve previous kestrix value");
                usable = false;
            }
            if (usable)
                m_kestrixValue = stored;
            else
                methods.remove(TwoFactorMethod::KESTRIX);
        }
        // List and wait state are set before the signals go out: a slot may call selectTanMethod()
        // right away, and it would be turned down if the wait were still Nothing.
        m_twoFactorMethods = methods;
        m_userWait = UserWait::MethodChoice;
        emit mobileNumberChanged(reply.mobilePhoneNumber);
        emit twoFactorMethodsChanged(m_twoFactorMethods);
        emit tanRequired(false);
    } else if (state == PRE_AUTHENTICATED) {
        m_srpClient->setM2(reply.m2);
        if (!checkServerProof())
            return;
        // No method was selected on this path, so concludeWithKey() sends the key without a code.
        concludeWithKey();
    } else {
        qDebug("On verifyM1response");
        failLogin(EC_LOGIN_FAILED, QStringLiteral("Incorrect login state ") + reply.loginState);
    }
}

void LoginRI::selectTanMethod(TwoFactorMethod method)
{
    // Kept so that a refusal can return to the method whose challenge was answerable before.
    const TwoFactorMethod previous = m_selectedMethod;
    if (!m_twoFactorMethods.contains(method)) {
        // A login waiting for the choice lets the user choose another of the offered methods.
        if (waitsForMethodChoice())
            rejectMethod(method, previous, EC_LOGIN_USAGE, QStringLiteral("Selected 2FA method is not supported"));
        else
            failLogin(EC_LOGIN_USAGE, QStringLiteral("Selected 2FA method is not supported"));
        return;
    }
    QJsonObject body;
    body.insert(QStringLiteral("step"), QStringLiteral("SELECT_2FA_METHOD"));
    body.insert(QStringLiteral("used2faMethod"), methodToText(method));
    m_selectedMethod = method;
    // The user may already hold the code (a retry after a wrong one) and send
    // it before the new challenge arrives: it belongs to this login.
    m_userWait = UserWait::Code;
    sendStep<TanMethodResponseTO>(body, [method, previous](LoginRI *login, const Result<TanMethodResponseTO> &result) {
        // A failed request reaches rejectMethod() and leaves the login alive, so the user can pick
        // again. Without a client there is no login to return to, and the handler below just
        // returns.
        if (!result.isOk() && login->m_srpClient) {
            login->rejectMethod(method, previous, result.errorCode(), result.errorMessage());
            return;
        }
        login->onSelectTanMethodResponse(result, method);
    });
}

void LoginRI::rejectMethod(TwoFactorMethod method, TwoFactorMethod previous, ErrorCode code, const QString &message)
{
    qWarning("Second-factor method %s refused: %d (%s)", qUtf8Printable(methodToText(method)), static_cast<int>(code),
             qUtf8Printable(escapeNonPrintable(message)));
    // A refused choice leaves the service where it was: an earlier challenge
    // stays answerable, and another method may be chosen.
    if (m_selectedMethod == method) {
        m_selectedMethod = previous;
        m_userWait = previous == TwoFactorMethod::NONE ? UserWait::MethodChoice : UserWait::Code;
    }
    emit tanMethodFailed(method, code, message);
}

void LoginRI::onSelectTanMethodResponse(Result<TanMethodResponseTO> result, TwoFactorMethod method)
{
    if (!m_srpClient)
        return;
    if (!result.isOk()) {
        failLogin(EC_LOGIN_FAILED, result.errorMessage());
        return;
    }
    const QString code = result.value().code;
    qInfo("Received TAN challenge of %d bytes", code.size());
    // For the methods answered by the user the chain pauses here: the challenge goes to the dialog
    // and setTanCode() resumes it. KESTRIX needs no input and concludes at once.
    switch (method) {
    case TwoFactorMethod::MTAN:
    case TwoFactorMethod::SMS:
        m_userWait = UserWait::Code;
        emit smsCodeReferenceChanged(code);
        break;
    case TwoFactorMethod::PHOTOTAN:
        m_userWait = UserWait::Code;
        emit photoTanChanged(code);
        break;
    case TwoFactorMethod::ITAN:
        m_userWait = UserWait::Code;
        emit iTanChanged(code);
        break;
    case TwoFactorMethod::KESTRIX:
        // The stored value answers for the user; its proof is the next value.
        m_kestrixValue = m_srpClient->tanProof(m_kestrixValue);
        // One proof does two jobs: it is sent as the code now, and storeNextKestrixValue() saves
        // it for the next login once the server has accepted it.
        m_tanCode = m_kestrixValue;
        concludeWithKey();
        break;
    default:
        failLogin(EC_LOGIN_USAGE, QStringLiteral("Unknown TAN method"));
        break;
    }
}

void LoginRI::setTanCode(QString code)
{
    // A code makes sense only after a method was selected, as concludeWithKey() picks the request
    // by that method.
    if (!m_srpClient || m_selectedMethod == TwoFactorMethod::NONE) {
        failLogin(EC_LOGIN_USAGE, QStringLiteral("Supplied TAN code while no authentication is in progress"));
        return;
    }
    // Further codes are held off until the server reports this one as wrong, which sets the wait
    // back to Code.
    m_userWait = UserWait::Nothing;
    const QByteArray latin1 = code.toLatin1();
    m_tanCode = QString::fromUtf8(latin1.toUpper());
    // The proof covers the code as typed, before upper-casing.
    m_kestrixValue = m_srpClient->tanProof(QString::fromLatin1(latin1.toHex().toUpper()));
    concludeWithKey();
}

// Last step of the SRP exchange, reached with or without a second factor. m_selectedMethod,
// m_tanCode and m_kestrixValue must be final by now, since they decide what the body holds.
void LoginRI::concludeWithKey()
{
    qDebug("SRP-3 Started");
    emit progress(LOGGING_IN);

    const int iterations = (m_appLocations && m_appLocations->isVeltoBrand()) ? 15000 : 500;
    const QByteArray userKey = m_srpClient->userKey(iterations);
    if (userKey.isNull()) {
        qCritical("Internal Error: Unable to get userkey.");
        emit progress(FAILED_USERKEY);
        failLogin(EC_LOGIN_FAILED, QStringLiteral("Internal Error: Unable to get userkey."));
        return;
    }

    QJsonObject body;
    body.insert(QStringLiteral("userKey"), hexText(userKey));
    // The value is empty only in a login without a second factor, so such a login sends no device
    // name.
    if (!m_kestrixValue.isEmpty())
        body.insert(QStringLiteral("deviceName"), hexText(m_srpClient->encryptDeviceName(m_deviceInfo.deviceName())));

    // NONE sends CONCLUDE_WITH_KEY and no code. KESTRIX sends CONCLUDE_WITH_KEY_AND_TAN with the
    // proof as code. SMS, for example, sends the same step with the typed code and adds
    // initKestrix.
    if (m_selectedMethod == TwoFactorMethod::NONE) {
        body.insert(QStringLiteral("step"), QStringLiteral("CONCLUDE_WITH_KEY"));
        emit progress(AUTHENTICATING);
    } else {
        if (m_selectedMethod == TwoFactorMethod::KESTRIX) {
            emit progress(AUTHENTICATING_KESTRIX);
        } else {
            emit progress(AUTHENTICATING_KESTRIX_INITIAL);
            body.insert(QStringLiteral("initKestrix"), true);
        }
        body.insert(QStringLiteral("step"), QStringLiteral("CONCLUDE_WITH_KEY_AND_TAN"));
        body.insert(QStringLiteral("tan"), hexText(m_srpClient->encryptTan(m_tanCode)));
    }

    sendStep<ConcludeWithKeyTO>(body, &LoginRI::onConcludeResponse);
}

void LoginRI::onConcludeResponse(Result<ConcludeWithKeyTO> result)
{
    if (!m_srpClient)
        return;
    if (!result.isOk()) {
        // A failed request carries no login state; its own code and message say what went wrong.
        failLogin(result.errorCode(), result.errorMessage());
        return;
    }
    const QString stateText = result.value().loginState;
    switch (parseLoginState(stateText)) {
    case LOGGED_IN:
        // False means another login took over during the save, so no token request may be sent on
        // behalf of this one.
        if (storeNextKestrixValue())
            requestXsrfToken();
        break;
    // A wrong code does not end the login: client, key and method list stay, and the user may
    // enter another code or choose another method. The wait is set first so that a slot on
    // tanRequired can answer directly.
    case PRE_AUTHENTICATED_2FA:
        m_userWait = UserWait::Code;
        emit progress(m_selectedMethod == TwoFactorMethod::KESTRIX ? INVALID_KESTRIX_VALUE : INVALID_TAN);
        emit tanRequired(true);
        break;
    case EXPIRED:
        failLogin(EC_ACCOUNT_EXPIRED, QStringLiteral("Account expired"));
        break;
    case INHERITANCE_EXECUTED:
        failLogin(EC_ACCOUNT_INHERITED, QStringLiteral("Account inherited"));
        break;
    case INVALID:
        failLogin(EC_LOGIN_FAILED, QStringLiteral("Incorrect login state"));
        break;
    default:
        qWarning("Unexpected login state %s", qUtf8Printable(escapeNonPrintable(stateText)));
        failLogin(EC_LOGIN_FAILED, QStringLiteral("Unexpected login state ") + stateText);
        break;
    }
}

// Returns whether the login that called it is still the current one, not whether the save worked.
// A failed save is only logged and the login goes on, as the server has already accepted it.
bool LoginRI::storeNextKestrixValue()
{
    if (m_kestrixValue.isEmpty())
        return true;
    // The service took the proof with its answer: the chain moves on now,
    // whatever becomes of the token request after it.
    const quint64 attempt = m_attempt;
    try {
        m_credentialStore->saveKestrixValue(m_user.serverId(), m_user.accountName(), m_kestrixValue);
    } catch (const std::exception &e) {
        if (attempt == m_attempt)
            qWarning("LoginRI::onConcludeResponse: Failed to store next kestrix value: %s", e.what());
    }
    return attempt == m_attempt;
}

void LoginRI::requestXsrfToken()
{
    qDebug("XSRF token request started");
    // An earlier token is dropped before the request, so a failure here leaves the session with
    // none rather than an outdated one.
    m_session->setXsrfToken(QByteArray());
    Request *request = Request::get(kXsrfPath);
    m_currentRequest = request;
    const quint64 attempt = m_attempt;
    // Connected before send(), so no outcome can be missed. The attempt check does here what
    // sendStep() does for the other requests, and naming this as context ends the connections when
    // the object is destroyed.
    connect(request, &Request::error, this, [this, attempt](ErrorCode code, const QString &message) {
        if (m_attempt == attempt)
            failLogin(code, message);
    }, Qt::DirectConnection);
    connect(request, &Request::success, this, [this, attempt]() {
        if (m_attempt == attempt)
            onXsrfTokenRetrieved();
    }, Qt::DirectConnection);
    request->send(m_session);
}

void LoginRI::onXsrfTokenRetrieved()
{
    qDebug("XSRF token request finished");
    if (!m_srpClient || !m_currentRequest)
        return;
    // The raw body is read from the request itself, which is why m_currentRequest has to be the
    // token request at this point.
    const QByteArray body = m_currentRequest->readAvailable();
    if (body.isEmpty()) {
        failLogin(EC_EMPTY_RESPONSE, QStringLiteral("Received empty XSRF response"));
        return;
    }
    ResponseEnvelope envelope;
    if (!envelope.parse(body)) {
        failLogin(EC_BAD_RESPONSE, QStringLiteral("Bad response: %1").arg(envelope.errorText));
        return;
    }
    // An answer that parses can still report an error: any status but 0 fails the login, with the
    // message as explanation. With status 0 the same message field holds the token.
    if (envelope.status != 0) {
        failLogin(EC_RESPONSE_STATUS, QStringLiteral("Response status: code:%1 message: %2")
                                          .arg(QString::number(envelope.status), envelope.message));
        return;
    }
    m_session->setXsrfToken(envelope.message.toUtf8());
    emit progress(LOGIN_SUCCESSFUL);
    finishLogin();
}

void LoginRI::failLogin(ErrorCode code, const QString &message)
{
    qWarning("Login error: %d (%s)", static_cast<int>(code), qUtf8Printable(escapeNonPrintable(message)));
    // Only a running login touches the key: a stray call after a login must
    // not take the logged-in session's key away.
    if (m_running)
        m_session->setSessionKey(QByteArray());
    // Copied first because resetLogin() clears the member. The reset comes before the call, so the
    // callback may start a new login without having its state wiped afterwards.
    const Callback<Nothing> callback = m_loginCallback;
    resetLogin();
    invokeCallbackWithError(callback, code, message);
}

void LoginRI::finishLogin()
{
    qInfo("Login successful for user '%s'", qUtf8Printable(escapeNonPrintable(m_srpClient->identityName())));
    // The user is handed to the session while m_user still holds it, and before the callback, so
    // whoever reacts to the success finds user, key and token in place.
    m_session->setUser(m_user);
    const Callback<Nothing> callback = m_loginCallback;
    resetLogin();
    invokeCallback(callback, Nothing());
}

// Brings the object back to idle. It leaves the session untouched, which lets finishLogin() keep
// the key, and it does not call the callback; both are up to the caller. Code that runs after it
// must not use m_srpClient.
void LoginRI::resetLogin()
{
    ++m_attempt;
    m_running = false;
    m_userWait = UserWait::Nothing;
    delete m_srpClient;
    m_srpClient = nullptr;
    m_user = User();
    m_selectedMethod = TwoFactorMethod::NONE;
    m_twoFactorMethods.clear();
    m_tanCode.clear();
    m_kestrixValue.clear();
    m_loginCallback = Callback<Nothing>();
}

bool LoginRI::waitsForMethodChoice() const
{
    // Also true while a code is awaited, so the user can switch from, say, SMS to PHOTOTAN after
    // the first challenge.
    return m_running && m_userWait != UserWait::Nothing;
}

bool LoginRI::waitsForCode() const
{
    return m_running && m_userWait == UserWait::Code;
}

// Stands apart from the login chain: it neither checks nor changes m_attempt, so a login started
// meanwhile does not suppress the callback. The callback itself has to cope with its owner being
// gone.
void LoginRI::logout(Callback<LogoutTO_v1> callback)
{
    Request *request = Request::postForm(kLogoutPath, QUrlQuery(), QStringLiteral("application/x-www-form-urlencoded"));
    request->setTimeout(15000);
    request->sendWithCallback<LogoutTO_v1>(m_session, callback);
}
