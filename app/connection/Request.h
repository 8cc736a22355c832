#pragma once

#include "connection/Callback.h"
#include "connection/ErrorCode.h"
#include "connection/ResponseEnvelope.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <type_traits>

class ISession;
class QIODevice;
class QNetworkReply;
class QTimer;
class ConcludeWithKeyTO;

using ProgressCallback = std::function<void(qint64 done, qint64 total)>;
using ReadyReadCallback = std::function<void()>;

// One HTTP exchange with the service. It reports exactly once (success or error)
// and then deletes itself.
class Request : public QObject
{
    Q_OBJECT
public:
    static Request *get(const QString &path);
    static Request *deleteResource(const QString &path);
    static Request *postJson(const QString &path, const QJsonDocument &body);
    static Request *putJson(const QString &path, const QJsonDocument &body);
    static Request *postData(const QString &path, const QByteArray &data, const QString &contentType);
    static Request *postForm(const QString &path, const QUrlQuery &form, const QString &contentType);
    // The device must be open for reading; it becomes a child of the request.
    static Request *postDevice(const QString &path, QIODevice *device, const QString &contentType);

    void setJsonBody(const QJsonDocument &document);
    void setBody(const QByteArray &bytes, const QString &contentType);
    void setBodyDevice(QIODevice *device, const QString &contentType);

    void setQuery(const QMap<QString, QString> &query);
    void setHeaders(const QMap<QByteArray, QByteArray> &headers);
    void setTimeout(int milliseconds);
    void setDownloadProgressCallback(const ProgressCallback &callback);
    void setUploadProgressCallback(const ProgressCallback &callback);
    void setReadyReadCallback(const ReadyReadCallback &callback);

    void send(ISession *session);

    template<typename T>
    void sendWithCallback(ISession *session, Callback<T> callback);
    template<typename T>
    bool handleResponse(T *value);
    // Fills value from a whole reply body; false with the failure's code and
    // message otherwise. Touches no request, so it may run on any thread.
    template<typename T>
    static bool parseResponse(const QByteArray &body, T *value, ErrorCode *code, QString *message);

    QByteArray readAvailable();
    // The reply body, logged; reports an empty one as a failure.
    bool takeJsonBody(QByteArray *body);
    QByteArray replyRawHeader(const QByteArray &name) const;
    bool handleJsonReply(ResponseEnvelope &envelope);
    void abortWithError(ErrorCode code, const QString &reason);

    static ErrorCode mapResponseStatus(int status);

    // The HTTP status of the reply; 0 while none has arrived (no connection,
    // an abort, a failed TLS handshake).
    int httpStatus() const;

    int requestId() const { return m_requestId; }
    QString path() const { return m_path; }
    int timeout() const { return m_timeout; }

signals:
    void error(ErrorCode errorCode, QString message);
    void success();

public slots:
    // Ends the request now; it reports the abort through its callback.
    void abort();

private slots:
    void onFinished();
    void onSslErrors(QList<QSslError> errors);
    void onTimeout();
    void onError(ErrorCode errorCode, QString message);
    void restartTimer(qlonglong done, qlonglong all);

private:
    Request(QNetworkAccessManager::Operation operation, const QString &path);

    bool replyRunning() const;
    int elapsedMs() const;
    void logRequest(const QNetworkRequest &request, const QUrl &url);

    QNetworkAccessManager::Operation m_operation;
    QString m_path;
    QMap<QString, QString> m_query;
    QMap<QByteArray, QByteArray> m_headers;
    ProgressCallback m_downloadProgress;
    ProgressCallback m_uploadProgress;
    ReadyReadCallback m_readyRead;
    int m_timeout = 15000;
    QIODevice *m_body = nullptr;
    QJsonDocument m_jsonBody;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    QString m_contentType;
    bool m_errorEmitted = false;
    QPointer<ISession> m_session;
    int m_requestId;
};

template<typename T>
void Request::sendWithCallback(ISession *session, Callback<T> callback)
{
    // Both handlers run inside the signal emission, before the deferred deletion.
    connect(this, &Request::success, this, [this, callback]() {
        T value;
        if (handleResponse(&value))
            invokeCallback(callback, value);
    }, Qt::DirectConnection);
    connect(this, &Request::error, this, [callback](ErrorCode code, const QString &message) {
        invokeCallbackWithError(callback, code, message);
    }, Qt::DirectConnection);
    send(session);
}

template<typename T>
bool Request::handleResponse(T *value)
{
    QByteArray body;
    if (!takeJsonBody(&body))
        return false;
    ErrorCode code = EC_OK;
    QString message;
    if (!parseResponse(body, value, &code, &message)) {
        onError(code, message);
        return false;
    }
    return true;
}

template<typename T>
bool Request::parseResponse(const QByteArray &body, T *value, ErrorCode *code, QString *message)
{
    ResponseEnvelope envelope;
    if (!envelope.parse(body)) {
        *code = EC_BAD_RESPONSE;
        *message = QStringLiteral("Bad response: %1").arg(envelope.errorText);
        return false;
    }

    if (envelope.status != 0) {
        // The login's conclusion carries its state also in replies with a failure status.
        if constexpr (std::is_same<T, ConcludeWithKeyTO>::value) {
            if (value->fromJson(envelope.data))
                return true;
        }
        *code = mapResponseStatus(envelope.status);
        *message = QStringLiteral("Response status: code:%1 message: %2").arg(QString::number(envelope.status), envelope.message);
        return false;
    }

    if (!value->fromJson(envelope.data)) {
        *code = EC_BAD_RESPONSE;
        *message = QStringLiteral("Response data: %1").arg(value->errorString());
        return false;
    }
    return true;
}
