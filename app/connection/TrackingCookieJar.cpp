/*
 * Hands the cookie calls on to QNetworkCookieJar and adds one thing: a signal for each JSESSIONID
 * cookie among those being set.
 */
#include "connection/TrackingCookieJar.h"

TrackingCookieJar::TrackingCookieJar(QObject *parent)
    : QNetworkCookieJar(parent)
{
}

QList<QNetworkCookie> TrackingCookieJar::cookiesForUrl(const QUrl &url) const
{
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool TrackingCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    for (const QNetworkCookie &cookie : cookieList) {
        // Emitted before the base class stores the list, so a directly connected slot still finds
        // the old cookies in the jar. It is also emitted when the jar then rejects the cookie.
        if (cookie.name() == QByteArrayLiteral("JSESSIONID"))
            emit setCookieJsessionidReceived(cookie, url);
    }
    return QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
}

bool TrackingCookieJar::insertCookie(const QNetworkCookie &cookie)
{
    return QNetworkCookieJar::insertCookie(cookie);
}

bool TrackingCookieJar::updateCookie(const QNetworkCookie &cookie)
{
    return QNetworkCookieJar::updateCookie(cookie);
}

bool TrackingCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    return QNetworkCookieJar::deleteCookie(cookie);
}
