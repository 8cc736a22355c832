/*
 * Declares a holder for one proxy's credentials that can be filled by hand or from the settings,
 * and that saves or removes the one stored set by its host:port address.
 */
#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

class QAuthenticator;

// Credentials for one system proxy, with their storage in the user settings
// (password enciphered), plus log texts about proxies and authenticators.
class NetProxy
{
public:
    NetProxy();

    // Owners hold it by pointer and replace it as a whole, so a set is never duplicated.
    NetProxy(const NetProxy &) = delete;
    NetProxy &operator=(const NetProxy &) = delete;

    QString url() const;
    QString user() const;
    QString password() const;
    void setUser(const QString &user);
    void setPassword(const QString &password);
    void setUrl(const QString &host, int port);

    // Takes the same host:port form that url() returns after setUrl().
    bool loadFromSettings(const QString &address);
    bool loadFromSettings(const QString &host, int port);
    void saveToSettings();
    static bool removeFromSettings(const QString &address);
    static bool removeFromSettings(const QString &host, int port);

    static void checkNetworkProxy(const QUrl &url);
    static QString proxyTypeName(QNetworkProxy::ProxyType type);
    static QString proxyToString(const QNetworkProxy &proxy);
    static QString authenticatorToString(const QAuthenticator *auth);

private:
    static QString address(const QString &host, int port);

    QString m_url;
    QString m_user;
    QString m_password;
};
