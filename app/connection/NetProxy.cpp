/*
 * Keeps the user name and password for one proxy in memory and moves them to and from the user
 * settings, where the password is stored encrypted. The settings hold a single set, tagged with
 * its proxy's host:port text, and loading or removing takes effect only if that text equals the
 * address asked for. A caller fills an object through the setters or loadFromSettings() and calls
 * saveToSettings() to replace the stored set. The static helpers only build or write log text.
 */
#include "connection/NetProxy.h"

#include "core/LocalValueCipher.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSettings>
#include <QVariant>
#include <QtDebug>

#include <exception>

namespace {

// The keys are fixed and not made per proxy, so saving credentials for a second proxy overwrites
// those of the first.
const QString KeyCreated = QStringLiteral("net/proxy_created_ts");
const QString KeyUrl = QStringLiteral("net/proxy_url");
const QString KeyUser = QStringLiteral("net/proxy_user");
const QString KeyPassword = QStringLiteral("net/proxy_password");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

NetProxy::NetProxy() = default;

QString NetProxy::url() const
{
    return m_url;
}

QString NetProxy::user() const
{
    return m_user;
}

QString NetProxy::password() const
{
    return m_password;
}

void NetProxy::setUser(const QString &user)
{
    m_user = user;
}

void NetProxy::setPassword(const QString &password)
{
    m_password = password;
}

// Host proxy and port 8080 give proxy:8080. Stored sets are matched by this exact text, so another
// spelling of the same host counts as a different proxy.
QString NetProxy::address(const QString &host, int port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

void NetProxy::setUrl(const QString &host, int port)
{
    m_url = address(host, port);
}

// Returns false if the stored set belongs to another address or cannot be decrypted; the object
// then keeps its previous values.
bool NetProxy::loadFromSettings(const QString &address)
{
    QSettings settings;
    const QString stored = settings.value(KeyUrl).toString();
    if (stored != address)
        return false;
    QString plain;
    try {
        // Decryption may throw, so it runs before any member is assigned; otherwise a failure
        // could leave the new address paired with an old password.
        plain = LocalValueCipher::decrypt(settings.value(KeyPassword).toString());
    } catch (const std::exception &e) {
        qWarning("Unabel to load proxy credentials: %s", e.what());
        return false;
    }
    m_password = plain;
    m_url = stored;
    m_user = settings.value(KeyUser).toString();
    return true;
}

bool NetProxy::loadFromSettings(const QString &host, int port)
{
    return loadFromSettings(address(host, port));
}

// Writes the members as they stand, so setUrl() has to come first for a later load to find the
// set. The user name is stored as plain text.
void NetProxy::saveToSettings()
{
    QString encrypted;
    try {
        // Encrypting before the first write means that a failure leaves the previously stored set
        // whole.
        encrypted = LocalValueCipher::encrypt(m_password);
    } catch (const std::exception &e) {
        qWarning("NetProxy::saveToSettings: unable to save proxy settings: %s", e.what());
        return;
    }
    QSettings settings;
    settings.setValue(KeyCreated, QDateTime::currentDateTimeUtc());
    settings.setValue(KeyUrl, m_url);
    settings.setValue(KeyUser, m_user);
    settings.setValue(KeyPassword, encrypted);
}

// The comparison keeps a refusal by one proxy from deleting the credentials of another; false
// means nothing was removed.
bool NetProxy::removeFromSettings(const QString &address)
{
    QSettings settings;
    if (settings.value(KeyUrl).toString() != address)
        return false;
    settings.remove(KeyCreated);
    settings.remove(KeyUrl);
    settings.remove(KeyUser);
    settings.remove(KeyPassword);
    return true;
}

bool NetProxy::removeFromSettings(const QString &host, int port)
{
    return removeFromSettings(address(host, port));
}

// Asks the system which proxies apply to this URL and logs them; no proxy is set or changed here.
void NetProxy::checkNetworkProxy(const QUrl &url)
{
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url, QNetworkProxyQuery::UrlRequest));
    if (proxies.isEmpty()) {
        qDebug("NetProxy::checkNetworkProxy: no system proxies found");
        return;
    }
    // The system reports a direct connection as a single entry of type NoProxy, not as an empty
    // list.
    if (proxies.size() == 1 && proxies.first().type() == QNetworkProxy::NoProxy) {
        qDebug("NetProxy::checkNetworkProxy: no system proxy required");
        return;
    }
    for (int i = 0; i < proxies.size(); ++i) {
        const QNetworkProxy &p = proxies.at(i);
        qDebug("NetProxy::checkNetworkProxy: system proxy[%d of %d]: type:%s(%d) host:'%s' port:%d caching:%s "
               "transparent:%s",
               i, proxies.size(), qUtf8Printable(proxyTypeName(p.type())), static_cast<int>(p.type()),
               qUtf8Printable(p.hostName()), static_cast<int>(p.port()),
               qUtf8Printable(boolText(p.isCachingProxy())), qUtf8Printable(boolText(p.isTransparentProxy())));
    }
}

// The switch works on the plain number so that values outside the enum reach the default branch:
// 42 gives Unknown(42).
QString NetProxy::proxyTypeName(QNetworkProxy::ProxyType type)
{
    switch (static_cast<int>(type)) {
    case QNetworkProxy::DefaultProxy:
        return QStringLiteral("DefaultProxy");
    case QNetworkProxy::Socks5Proxy:
        return QStringLiteral("Socks5Proxy");
    case QNetworkProxy::NoProxy:
        return QStringLiteral("NoProxy");
    case QNetworkProxy::HttpProxy:
        return QStringLiteral("HttpProxy");
    case QNetworkProxy::HttpCachingProxy:
        return QStringLiteral("HttpCachingProxy");
    case QNetworkProxy::FtpCachingProxy:
        return QStringLiteral("FtpCachingProxy");
    default:
        return QStringLiteral("Unknown(%1)").arg(static_cast<int>(type));
    }
}

QString NetProxy::proxyToString(const QNetworkProxy &proxy)
{
    // Each piece fills its own placeholder before joining, so a host name that contains %1 cannot
    // swallow the port.
    return QStringLiteral("proxy host: %1").arg(proxy.hostName())
        + QStringLiteral(" port: %1").arg(proxy.port()) + QStringLiteral(" type: %1").arg(proxyTypeName(proxy.type()))
        + QStringLiteral(" caching: %1").arg(boolText(proxy.isCachingProxy()))
        + QStringLiteral(" transparent: %1").arg(boolText(proxy.isTransparentProxy()));
}

// Lists the realm and the options but leaves out the user name and password. A null authenticator
// gives a null string.
QString NetProxy::authenticatorToString(const QAuthenticator *auth)
{
    if (!auth)
        return QString();
    QString text = QStringLiteral("auth realm:'%1'").arg(auth->realm());
    const QVariantHash options = auth->options();
    if (options.isEmpty())
        return text + QStringLiteral(" options: none");
    text += QStringLiteral(" options [%1]: ").arg(options.size());
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        const QVariant &value = it.value();
        text += QLatin1Char(',');
        if (!value.isValid()) {
            text += it.key() + QLatin1Char('\'');
            continue;
        }
        // Signed and unsigned numbers take separate 64-bit conversions, so large unsigned values
        // are not printed as negative ones.
        switch (static_cast<int>(value.type())) {
        case QVariant::Bool:
            text += it.key() + QStringLiteral(":'") + boolText(value.toBool()) + QLatin1Char('\'');
            break;
        case QVariant::Int:
        case QVariant::LongLong:
            text += it.key() + QStringLiteral(":'") + QString::number(value.toLongLong()) + QLatin1Char('\'');
            break;
        case QVariant::UInt:
        case QVariant::ULongLong:
            text += it.key() + QStringLiteral(":'") + QString::number(value.toULongLong()) + QLatin1Char('\'');
            break;
        case QVariant::String:
            text += it.key() + QStringLiteral(":'") + value.toString() + QLatin1Char('\'');
            break;
        // For other types only the type name is logged, not the value.
        default:
            text += it.key() + QStringLiteral(":(type:") + QString::fromLatin1(value.typeName()) + QLatin1Char(')');
            break;
        }
    }
    return text;
}
