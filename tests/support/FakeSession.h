/*
 * Answers the session interface from plain public fields: a test fills in url, key or token
 * beforehand, the setters overwrite those same fields, and reported outcomes add to successCount
 * and failures for later inspection.
 */
#pragma once

// A session for request tests: records the bookkeeping calls the requests make.

#include "connection/ISession.h"

#include <QList>
#include <QNetworkAccessManager>

class FakeSession : public ISession
{
public:
    QString url;
    QByteArray token;
    QByteArray key;
    bool ignoreSsl = false;
    int successCount = 0;
    QList<ErrorCode> failures;
    QNetworkAccessManager nam;
    // Taken when the object is constructed; a default configuration set later does not reach this
    // copy.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();

    QString serverUrl() override { return url; }
    // The manager is a member, so the session keeps ownership and callers must not delete it.
    QNetworkAccessManager *networkAccessManager() override { return &nam; }
    QSslConfiguration sslConfiguration() override { return ssl; }
    // Counts up before returning: the first id is 1, the next 2, separately for each session
    // object.
    int nextRequestId() override { return ++m_ids; }
    void setXsrfToken(QByteArray t) override { token = t; }
    QByteArray xsrfToken() override { return token; }
    QByteArray sessionKey() override { return key; }
    void setSessionKey(QByteArray k) override { key = k; }
    QString serverId() override { return QStringLiteral("TEST"); }
    void setUser(const User &u) override { user = u; }
    void requestSuccessful() override { ++successCount; }
    void requestFailed(ErrorCode code) override { failures.append(code); }
    void setIgnoreSslErrors(bool ignore) override { ignoreSsl = ignore; }
    bool ignoreSslErrors() override { return ignoreSsl; }

    void emitAbort() { emit abort(); }
    void emitPause() { emit pause(); }
    void emitResume() { emit resume(); }

    User user;

private:
    int m_ids = 0;
};
