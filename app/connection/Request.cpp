/*
 * Carries one HTTPS exchange from a path and an optional body to a success or error signal. A
 * factory builds the object, setters add query, headers, timeout and callbacks, and send() turns
 * all of it into a network reply guarded by a timer. Failures of the transport, the timer, an
 * abort or the body's content meet in onError(), which tells the session first, then the
 * listeners, and schedules deletion. A good HTTP status goes through onFinished() to success,
 * whose handlers read and parse the body; a body that fails there still ends in onError(). Setters
 * therefore belong before send(), and reading belongs inside the handlers.
 */
#include "connection/Request.h"

#include "connection/TcpNoDelay.h"

#include "connection/ISession.h"
#include "connection/SslUtil.h"
#include "connection/TrafficLog.h"
#include "core/TextUtil.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// Atomic, so that requests created on different threads still get different ids. The add returns
// the old value, hence the + 1 in the constructor: the first request is number 1.
QAtomicInt s_requestCounter(0);

// Limits only what takeJsonBody() writes to the log, counted in bytes; the caller still receives
// the whole body.
const int kContentLogLimit = 1400;

// Errors without a case of their own become EC_NETWORK: an HTTP 404 arrives from Qt as
// ContentNotFoundError and ends there, while a 503 arrives as ServiceUnavailableError and keeps
// its own code. NoError would also become EC_NETWORK, so call this only after a failure.
ErrorCode mapNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return EC_CONNECTION_REFUSED;
    case QNetworkReply::HostNotFoundError:
        return EC_HOST_NOT_FOUND;
    case QNetworkReply::SslHandshakeFailedError:
        return EC_SSL;
    case QNetworkReply::UnknownNetworkError:
        return EC_UNKNOWN_NETWORK;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return EC_PROXY_AUTH;
    case QNetworkReply::ServiceUnavailableError:
        return EC_SERVICE_UNAVAILABLE;
    default:
        return EC_NETWORK;
    }
}

} // namespace

// The request starts without a parent, so the caller owns it until send(); from then on it deletes
// itself after reporting.
Request::Request(QNetworkAccessManager::Operation operation, const QString &path)
    : QObject(nullptr)
    , m_operation(operation)
    , m_path(path)
    , m_requestId(s_requestCounter.fetchAndAddOrdered(1) + 1)
{
    // Ends a running exchange while the event loop's objects still exist. A process without an
    // application object simply goes without this hook.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Request::abort);
}

Request *Request::get(const QString &path)
{
    return new Request(QNetworkAccessManager::GetOperation, path);
}

Request *Request::deleteResource(const QString &path)
{
    return new Request(QNetworkAccessManager::DeleteOperation, path);
}

Request *Request::postJson(const QString &path, const QJsonDocument &body)
{
    Request *request = new Request(QNetworkAccessManager::PostOperation, path);
    request->setJsonBody(body);
    return request;
}

Request *Request::putJson(const QString &path, const QJsonDocument &body)
{
    Request *request = new Request(QNetworkAccessManager::PutOperation, path);
    request->setJsonBody(body);
    return request;
}

Request *Request::postData(const QString &path, const QByteArray &data, const QString &contentType)
{
    Request *request = new Request(QNetworkAccessManager::PostOperation, path);
    request->setBody(data, contentType);
    return request;
}

Request *Request::postForm(const QString &path, const QUrlQuery &form, const QString &contentType)
{
    Request *request = new Request(QNetworkAccessManager::PostOperation, path);
    // Percent-encoding leaves plain ASCII, so toUtf8() loses nothing: a space in a value is sent
    // as %20.
    request->setBody(form.query(QUrl::FullyEncoded).toUtf8(), contentType);
    return request;
}

Request *Request::postDevice(const QString &path, QIODevice *device, const QString &contentType)
{
    Request *request = new Request(QNetworkAccessManager::PostOperation, path);
    request->setBodyDevice(device, contentType);
    return request;
}

void Request::setJsonBody(const QJsonDocument &document)
{
    // Kept beside the serialized bytes for logRequest(), which logs a masked, compact form of it.
    // Bodies set in another way leave it null, and their content is not logged.
    m_jsonBody = document;
    setBody(document.toJson(), QStringLiteral("application/json"));
}

void Request::setBody(const QByteArray &bytes, const QString &contentType)
{
    // The buffer is a child of the request because the network manager reads it while uploading,
    // long after the caller's bytes may be gone. The data must be set before open(), since QBuffer
    // ignores setData() on an open buffer.
    QBuffer *buffer = new QBuffer(this);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    m_body = buffer;
    m_contentType = contentType;
}

void Request::setBodyDevice(QIODevice *device, const QString &contentType)
{
    // Takes ownership: the device is destroyed with the request, so the caller must neither delete
    // it nor use it after the outcome is reported.
    device->setParent(this);
    m_body = device;
    m_contentType = contentType;
}

void Request::setQuery(const QMap<QString, QString> &query)
{
    m_query = query;
}

void Request::setHeaders(const QMap<QByteArray, QByteArray> &headers)
{
    m_headers = headers;
}

// send() copies this into the timer, so a later call has no effect until restartTimer() next reads
// it.
void Request::setTimeout(int milliseconds)
{
    m_timeout = milliseconds;
}

void Request::setDownloadProgressCallback(const ProgressCallback &callback)
{
    m_downloadProgress = callback;
}

void Request::setUploadProgressCallback(const ProgressCallback &callback)
{
    m_uploadProgress = callback;
}

void Request::setReadyReadCallback(const ReadyReadCallback &callback)
{
    m_readyRead = callback;
}

// Must run on the network manager's thread, as the request becomes its child. The two address
// checks fail before any reply or timer exists, so in those cases the error handlers run before
// send() returns.
void Request::send(ISession *session)
{
    m_session = session;
    connect(session, &ISession::abort, this, &Request::abort);

    const QString serverUrl = session->serverUrl();
    QUrl url(serverUrl + m_path, QUrl::TolerantMode);
    // A non-empty map replaces a query already present in the path: "/a?x=1" with y=2 is sent as
    // "/a?y=2". With an empty map the path's own query stays.
    if (!m_query.isEmpty()) {
        QUrlQuery urlQuery;
        for (auto it = m_query.constBegin(); it != m_query.constEnd(); ++it)
            urlQuery.addQueryItem(it.key(), it.value());
        url.setQuery(urlQuery);
    }
    if (!url.isValid()) {
        qDebug("Request::send: invalid url: %s", qUtf8Printable(url.errorString()));
        onError(EC_INVALID_URL, QStringLiteral("Invalid URL"));
        return;
    }
    // The user name, the login's numbers and the session cookie travel only
    // over TLS: any other address fails as an unreachable server would.
    if (url.scheme() != QLatin1String("https")) {
        onError(EC_NETWORK, QStringLiteral("Refused: not an https:// address: %1").arg(serverUrl));
        return;
    }

    QNetworkRequest request(url);
    // Nothing is read from or written to a cache, so each answer comes from the service itself.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "application/json");
    // Set after Accept, so a caller can override that one; the content type, length and token are
    // set later and win over a caller's header of the same name.
    for (auto it = m_headers.constBegin(); it != m_headers.constEnd(); ++it)
        request.setRawHeader(it.key(), it.value());
    if (m_body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
        request.setHeader(QNetworkRequest::ContentLengthHeader, m_body->size());
    }
    // Read at sending time, so a token that the session has replaced meanwhile is the one used.
    const QByteArray token = session->xsrfToken();
    if (!token.isEmpty())
        request.setRawHeader("X-XSRF-TOKEN", token);
    request.setSslConfiguration(session->sslConfiguration());

    // Has to follow the last header, or the log would miss some.
    logRequest(request, url);

    // Connections opened since the last request: small requests must not
    // wait for delayed acknowledgements.
    TcpNoDelay::enableOnOpenSockets();
    QNetworkAccessManager *nam = session->networkAccessManager();
    QNetworkReply *reply = nullptr;
    switch (m_operation) {
    case QNetworkAccessManager::GetOperation:
        reply = nam->get(request);
        break;
    case QNetworkAccessManager::PutOperation:
        reply = nam->put(request, m_body);
        break;
    case QNetworkAccessManager::PostOperation:
        reply = nam->post(request, m_body);
        break;
    case QNetworkAccessManager::DeleteOperation:
        reply = nam->deleteResource(request);
        break;
    default:
        qFatal("Invalid request type");
    }
    m_reply = reply;
    // The reply dies with the request, and the request with the network manager, so destroying the
    // manager leaves neither behind.
    reply->setParent(this);
    setParent(nam);

    connect(reply, &QNetworkReply::finished, this, &Request::onFinished);
    connect(reply, &QNetworkReply::sslErrors, this, &Request::onSslErrors);
    if (m_downloadProgress) {
        const ProgressCallback callback = m_downloadProgress;
        connect(reply, &QNetworkReply::downloadProgress, this, [callback](qint64 done, qint64 total) {
            callback(done, total);
        });
        // Only requests with a progress callback get their time extended by progress; for the
        // others the timeout covers the whole exchange.
        connect(reply, &QNetworkReply::downloadProgress, this, &Request::restartTimer);
    }
    if (m_uploadProgress) {
        const ProgressCallback callback = m_uploadProgress;
        connect(reply, &QNetworkReply::uploadProgress, this, [callback](qint64 done, qint64 total) {
            callback(done, total);
        });
        connect(reply, &QNetworkReply::uploadProgress, this, &Request::restartTimer);
    }
    if (m_readyRead) {
        // A body read as it arrives is buffered up to 4 MiB: unbounded, the
        // reply would hold a fast download whole, in memory, and hand it over
        // in one piece that holds the event loop; much less, and the network
        // thread stops reading whenever the window thread is busy.
        reply->setReadBufferSize(4 << 20);
        // The callback has to drain the reply through readAvailable(), because a full buffer stops
        // the reading. Bytes taken here are gone for takeJsonBody(), which would see only the
        // rest.
        const ReadyReadCallback callback = m_readyRead;
        connect(reply, &QNetworkReply::readyRead, this, [callback]() { callback(); });
    }

    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_timeout);
    m_timer->start();
    connect(m_timer, &QTimer::timeout, this, &Request::onTimeout);

    connect(this, &Request::error, m_timer, &QTimer::stop);
    connect(this, &Request::success, m_timer, &QTimer::stop);
    // A pause stops only the clock, not the transfer. Resuming starts the last interval afresh
    // instead of continuing the time that was left; the cast picks the start() overload without an
    // argument.
    connect(session, &ISession::pause, m_timer, &QTimer::stop);
    connect(session, &ISession::resume, m_timer, static_cast<void (QTimer::*)()>(&QTimer::start));
}

void Request::logRequest(const QNetworkRequest &request, const QUrl &url)
{
    if (!requestTrafficCategory().isDebugEnabled())
        return;
    const QByteArray frame =
        QStringLiteral("---------------- NetworkRequest[%1] ----------------").arg(m_requestId).toUtf8();
    qCDebug(requestTrafficCategory, "%s", frame.constData());
    qCDebug(requestTrafficCategory, "URL: %s", qUtf8Printable(escapeNonPrintable(url.toString())));
    for (const QString &line : requestHeaderLines(request))
        qCDebug(requestTrafficCategory, "%s", qUtf8Printable(escapeNonPrintable(line)));
    if (m_body && !m_jsonBody.isNull()) {
        const QByteArray compact = maskSecretsInJson(m_jsonBody.toJson(QJsonDocument::Compact));
        for (const QByteArray &line : compact.split('\n'))
            qCDebug(requestTrafficCategory, "%s", qUtf8Printable(escapeNonPrintable(QString::fromUtf8(line))));
    }
    qCDebug(requestTrafficCategory, "%s", frame.constData());
}

bool Request::replyRunning() const
{
    return m_reply && !m_reply->isFinished() && m_reply->isRunning();
}

// Counts from the timer's last start, not from send(): an interval of 15000 with 12000 remaining
// gives 3000. A stopped, paused or expired timer gives 0, so callers ask before stopping it.
int Request::elapsedMs() const
{
    if (!m_timer || !m_timer->isActive())
        return 0;
    return m_timer->interval() - m_timer->remainingTime();
}

// With a timeout of 15000, partial progress grants another 15000 ms and a complete transfer 30000
// ms. An unknown total arrives as -1 and counts as partial. Partial progress does not restart a
// stopped timer, so a paused request stays paused.
void Request::restartTimer(qlonglong done, qlonglong all)
{
    if (!m_timer)
        return;
    if (done > 0 && all > 0 && done == all) {
        // Everything is transferred: the service gets twice the time to answer.
        m_timer->start(2 * m_timeout);
    } else if (m_timer->isActive()) {
        m_timer->start(m_timeout);
    }
}

void Request::onFinished()
{
    const int elapsed = elapsedMs();
    if (requestTrafficCategory().isDebugEnabled()) {
        const QByteArray frame =
            QStringLiteral("----------------- NetworkReply[%1] -----------------").arg(m_requestId).toUtf8();
        qCDebug(requestTrafficCategory, "%s", frame.constData());
        for (const QString &line : replyHeaderLines(m_reply))
            qCDebug(requestTrafficCategory, "%s", qUtf8Printable(escapeNonPrintable(line)));
        qCDebug(requestTrafficCategory, "%s", frame.constData());
    }
    if (!m_reply)
        return;

    const QNetworkReply::NetworkError replyError = m_reply->error();
    if (replyError == QNetworkReply::OperationCanceledError)
        return; // the abort that caused it reports the failure itself

    const int httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Comes before the status checks because Qt reports most 4xx and 5xx answers as network
    // errors; their status then survives only in the message and in httpStatus().
    if (replyError != QNetworkReply::NoError) {
        const QString message = QStringLiteral("Network error: %1 [%2:%3]; HTTP: %4")
                                    .arg(m_reply->errorString(), networkErrorName(replyError),
                                         QString::number(static_cast<int>(replyError)), QString::number(httpStatus));
        qWarning("%s", qUtf8Printable(escapeNonPrintable(message)));
        onError(mapNetworkError(replyError), message);
        return;
    }
    if (httpStatus >= 300 && httpStatus <= 399) {
        onError(EC_HTTP_REDIRECT, QStringLiteral("HTTP status: %1").arg(httpStatus));
        return;
    }
    // Also catches status 0, the value toInt() gives when the reply has no status attribute.
    if (httpStatus < 200 || httpStatus >= 400) {
        onError(EC_HTTP_STATUS, QStringLiteral("HTTP status: %1").arg(httpStatus));
        return;
    }
    if (m_errorEmitted)
        return; // a failure (for instance TLS errors) was already reported

    if (m_timer)
        m_timer->stop();
    qDebug("Request '%s' was successful. Elapsed time: %d ms.", qUtf8Printable(escapeNonPrintable(m_path)), elapsed);
    // The session hears of success once the HTTP exchange is good, before the body is parsed. A
    // bad envelope therefore brings a requestFailed() after this call.
    if (m_session)
        m_session->requestSuccessful();
    // Deletion waits for the event loop, so directly connected handlers can still read the reply.
    // If one of them ends in onError(), the second deleteLater() is harmless.
    emit success();
    deleteLater();
}

void Request::onSslErrors(QList<QSslError> errors)
{
    QStringList parts;
    for (const QSslError &e : errors)
        parts << QStringLiteral(" (%1:%2)").arg(SslUtil::sslErrorName(e.error())).arg(static_cast<int>(e.error()));
    const QString message =
        QStringLiteral("network reply ssl errors: [#%1]{%2}").arg(QString::number(errors.size()), parts.join(QStringLiteral(", ")));
    qWarning("R9Session::networkReplySslErrors: SSL errors: %s", qUtf8Printable(escapeNonPrintable(message)));
    // The reply accepts ignoreSslErrors() only while its sslErrors signal is being handled, so the
    // decision has to be made here, synchronously. Otherwise EC_SSL is reported, and the handshake
    // error that follows in onFinished() is dropped by m_errorEmitted.
    if (m_session && m_session->ignoreSslErrors()) {
        qDebug("Ignoring SSL errors as per setting");
        if (m_reply)
            m_reply->ignoreSslErrors();
        return;
    }
    onError(EC_SSL, message);
}

void Request::abort()
{
    if (m_timer)
        m_timer->stop();
    if (replyRunning()) {
        // Aborting emits finished() at once; onFinished() sees the cancellation and returns, which
        // leaves it to the next line to report the real reason. onTimeout() and abortWithError()
        // rely on the same order. Without a running reply nothing is reported.
        m_reply->abort();
        onError(EC_ABORTED, QStringLiteral("Aborted by user."));
    }
}

void Request::onTimeout()
{
    if (replyRunning()) {
        m_reply->abort();
        onError(EC_TIMEOUT, QStringLiteral("Timeout"));
    }
}

void Request::abortWithError(ErrorCode code, const QString &reason)
{
    if (m_timer)
        m_timer->stop();
    if (replyRunning()) {
        m_reply->abort();
        onError(code, QStringLiteral("Aborted: ") + reason);
    }
}

void Request::onError(ErrorCode errorCode, QString message)
{
    const int elapsed = elapsedMs();
    if (m_errorEmitted)
        return;
    // Set before anyone is told, so that an abort triggered by the session or a listener cannot
    // report a second failure.
    m_errorEmitted = true;
    if (m_timer && m_timer->isActive())
        qWarning("Request '%s' failed. Elapsed time %d ms. %s", qUtf8Printable(escapeNonPrintable(m_path)), elapsed, qUtf8Printable(escapeNonPrintable(message)));
    else
        qWarning("Request '%s' failed: %s", qUtf8Printable(escapeNonPrintable(m_path)), qUtf8Printable(escapeNonPrintable(message)));
    if (m_timer)
        m_timer->stop();
    if (m_session)
        m_session->requestFailed(errorCode);
    qDebug("Emitting error, code: %d, message: %s", static_cast<int>(errorCode), qUtf8Printable(escapeNonPrintable(message)));
    emit error(errorCode, message);
    deleteLater();
}

int Request::httpStatus() const
{
    return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QByteArray Request::readAvailable()
{
    if (!m_reply)
        return QByteArray();
    // Returns what has arrived so far and removes it from the reply; a second call without new
    // data returns nothing.
    return m_reply->read(m_reply->size());
}

QByteArray Request::replyRawHeader(const QByteArray &name) const
{
    if (!m_reply)
        return QByteArray();
    return m_reply->rawHeader(name);
}

bool Request::takeJsonBody(QByteArray *body)
{
    *body = readAvailable();
    if (body->isEmpty()) {
        // The failure is already reported here, so a caller that gets false should just return.
        onError(EC_EMPTY_RESPONSE, QStringLiteral("Received empty response"));
        return false;
    }
    if (requestTrafficCategory().isDebugEnabled()) {
        const QByteArray frame =
            QStringLiteral("----------------- NetworkReply[%1] -----------------").arg(m_requestId).toUtf8();
        qCDebug(requestTrafficCategory, "%s", frame.constData());
        qCDebug(requestTrafficCategory, "Content: %s",
                qUtf8Printable(escapeNonPrintable(QString::fromUtf8(maskSecretsInJson(body->left(kContentLogLimit))))));
        qCDebug(requestTrafficCategory, "%s", frame.constData());
    }
    return true;
}

// Checks only that the envelope can be parsed. Its status is left to the caller, unlike
// parseResponse(), which turns a non-zero status into a failure.
bool Request::handleJsonReply(ResponseEnvelope &envelope)
{
    QByteArray body;
    if (!takeJsonBody(&body))
        return false;
    if (!envelope.parse(body)) {
        onError(EC_BAD_RESPONSE, QStringLiteral("Bad response: %1").arg(envelope.errorText));
        return false;
    }
    return true;
}

// Works on the envelope's status, not the HTTP one: 10907 gives EC_STATUS_10907, while 10905 falls
// to EC_RESPONSE_STATUS. Zero means success to parseResponse() and must be sorted out before, as
// it would also map to EC_RESPONSE_STATUS.
ErrorCode Request::mapResponseStatus(int status)
{
    switch (status) {
    case 10904:
        return EC_STATUS_10904;
    case 10907:
        return EC_STATUS_10907;
    case 10910:
        return EC_STATUS_10910;
    case 10911:
        return EC_STATUS_10911;
    default:
        return EC_RESPONSE_STATUS;
    }
}
