#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

// Qt's in-memory cookie jar that also reports each time the service sets its session cookie.
class TrackingCookieJar : public QNetworkCookieJar
{
    Q_OBJECT
public:
    explicit TrackingCookieJar(QObject *parent = nullptr);

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

signals:
    void setCookieJsessionidReceived(QNetworkCookie cookie, QUrl url);
};
