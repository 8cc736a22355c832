#pragma once

#include "connection/ErrorCode.h"
#include "connection/User.h"

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

class QNetworkAccessManager;

// What requests and remote interfaces see of the one server session.
class ISession : public QObject
{
    Q_OBJECT
public:
    ISession()
        : QObject(nullptr)
    {
    }
    ~ISession() override = default;

    // Moves on whenever a login begins or ends. A request remembers it when
    // it is made; an answer that finds it moved on belongs to a login that
    // has ended and must not be written anywhere.
    quint64 loginGeneration() const { return m_loginGeneration; }
    void advanceLoginGeneration() { ++m_loginGeneration; }

signals:
    void abort();
    void pause();
    void resume();

public slots:
    virtual QString serverUrl() = 0;
    virtual QNetworkAccessManager *networkAccessManager() = 0;
    virtual QSslConfiguration sslConfiguration() = 0;
    virtual int nextRequestId() = 0;
    virtual void setXsrfToken(QByteArray token) = 0;
    virtual QByteArray xsrfToken() = 0;
    virtual QByteArray sessionKey() = 0;
    virtual void setSessionKey(QByteArray key) = 0;
    virtual QString serverId() = 0;
    virtual void setUser(const User &user) = 0;
    virtual void requestSuccessful() = 0;
    virtual void requestFailed(ErrorCode code) = 0;
    virtual void setIgnoreSslErrors(bool ignore) = 0;
    virtual bool ignoreSslErrors() = 0;

private:
    quint64 m_loginGeneration = 0;
};
