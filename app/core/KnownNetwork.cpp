/*
 * Keeps the sync permission and last connection time of one Wi-Fi network in its configuration
 * group, while name and live state are asked from the source on demand. The constructor loads the
 * record, and both setters write the whole record back at once.
 */
#include "core/KnownNetwork.h"

#include "core/TextUtil.h"
#include "core/WifiSource.h"

#include <QCoreApplication>
#include <QLocale>

KnownNetwork::KnownNetwork(const QString &identifier, WifiSource *source, const ConfigurationManager &group)
    : m_identifier(identifier)
    , m_source(source)
    , m_group(group)
{
    m_synchronize = m_group.getBool(QStringLiteral("synchronize"), false);
    const QString last = m_group.getString(QStringLiteral("last_connected"), QString());
    m_lastConnected = QDateTime::fromString(last, Qt::TextDate);
    // The stored text is UTC.
    if (m_lastConnected.isValid()) {
        // setTimeSpec() keeps the clock reading and changes its meaning: text parsed as 14:00
        // becomes 14:00 UTC, whereas toUTC() would shift it by the local offset.
        m_lastConnected.setTimeSpec(Qt::UTC);
    }
}

QString KnownNetwork::name() const
{
    return m_source ? m_source->network(m_identifier).name : QString();
}

void KnownNetwork::setSynchronize(bool value)
{
    m_synchronize = value;
    save();
}

void KnownNetwork::setLastConnected(const QDateTime &when)
{
    m_lastConnected = when.toUTC();
    save();
}

QString KnownNetwork::stateText() const
{
    // Without a source the network counts as not valid and the text is empty. The order of the
    // checks matters: an active network shows as connected even if no connection time is recorded.
    const WifiNetwork network = m_source ? m_source->network(m_identifier) : WifiNetwork();
    if (!network.valid)
        return QString();
    if (network.active)
        return QCoreApplication::translate("QObject", "Connected");
    if (!m_lastConnected.isValid())
        return QCoreApplication::translate("QObject", "Unknown");
    if (network.defined)
        return QLocale::system().toString(m_lastConnected.toLocalTime(), QLocale::ShortFormat);
    return QString();
}

void KnownNetwork::save()
{
    m_group.setString(QStringLiteral("SSID"), name());
    m_group.setString(QStringLiteral("last_connected"),
                      textDate(m_lastConnected.toUTC()));
    m_group.setBool(QStringLiteral("synchronize"), m_synchronize);
}

void KnownNetwork::remove()
{
    m_group.remove(QStringLiteral("SSID"));
    m_group.remove(QStringLiteral("last_connected"));
    m_group.remove(QStringLiteral("synchronize"));
}
