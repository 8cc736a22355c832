/*
 * login() goes through the service's steps in order with blocking calls: create a session, name
 * the user with the public SRP value, prove the password, conclude with the user key, then fetch
 * the token. The first step that fails ends it with false. The results land in the key and token
 * fields of FakeSession, whose getters serve them to later requests; url must be set before the
 * call.
 */
#pragma once

// A session logged into the stand-in service (password proof, no second
// factor): it holds the session key and the anti-forgery token that the
// remote interfaces need, without the application's login machinery.

#include "FakeSession.h"

#include "connection/SrpClientSteps.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

class LoggedInSession : public FakeSession
{
public:
    // The user-key iterations of the built-in brand; the stand-in compares the key.
    static constexpr int kUserKeyIterations = 15000;

    // The stand-in puts its CA into the default configuration when it starts.
    QSslConfiguration sslConfiguration() override { return QSslConfiguration::defaultConfiguration(); }

    bool login(const QString &user, const QString &password)
    {
        const QString path = QStringLiteral("/api/sync/1/auth/login");
        QJsonObject data;
        if (!post(path, {{"step", "CREATE_SESSION"}, {"deviceIdentifier", "test"}, {"client", "SYNC"},
                         {"version", "1.0.0"}},
                  data))
            return false;
        SrpClientSteps srp(user, password);
        if (!post(path, {{"step", "IDENTIFY_USER"}, {"username", user}, {"a", srp.calculatePubA()}}, data))
            return false;
        // Salt and B come from the IDENTIFY_USER answer and must be set before K is calculated;
        // the next post() overwrites data.
        srp.setSalt(data.value(QStringLiteral("salt")).toString());
        srp.setB(data.value(QStringLiteral("b")).toString());
        QByteArray sessionKeyBytes;
        srp.calculateK(sessionKeyBytes);
        if (!post(path, {{"step", "VERIFY_M1"}, {"m1", srp.calculateM1()}}, data))
            return false;
        if (!post(path, {{"step", "CONCLUDE_WITH_KEY"}, {"userKey", QString::fromLatin1(srp.userKey(kUserKeyIterations).toHex())}},
                  data))
            return false;
        // Stored once the last login step is accepted, so an earlier failure leaves the old key.
        // If only the token request fails, login() returns false with the new key already set.
        key = sessionKeyBytes;
        QNetworkRequest request(QUrl(url + QStringLiteral("/api/sync/1/account/xsrfToken")));
        request.setSslConfiguration(sslConfiguration());
        token = wait(nam.get(request)).value(QStringLiteral("message")).toString().toUtf8();
        return !token.isEmpty();
    }

private:
    bool post(const QString &path, const QJsonObject &body, QJsonObject &data)
    {
        QNetworkRequest request(QUrl(url + path));
        request.setSslConfiguration(sslConfiguration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject answer = wait(nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        data = answer.value(QStringLiteral("data")).toObject();
        // A missing status counts as -1, so an answer that is empty, not JSON or timed out fails
        // just like a non-zero status.
        if (answer.value(QStringLiteral("status")).toInt(-1) != 0) {
            qWarning("login step failed: %s", QJsonDocument(answer).toJson().constData());
            return false;
        }
        return true;
    }

    static QJsonObject wait(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // After 15 seconds the loop ends without the reply. With the loop as context, a timer
        // still pending when this function returns never fires.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // Deletion is left to the event loop, as Qt advises for network replies.
        reply->deleteLater();
        return answer;
    }
};
