/*
 * Mirrors the Wi-Fi profiles of NetworkManager in a map keyed by UUID and reports differences
 * through networkChanged(). update() subscribes to the service's signals and scans; each of those
 * signals, and the service's return to the bus, runs rescan() again. rescan() has read() build a
 * fresh map with blocking D-Bus calls, swaps it in and compares it with the previous one.
 * network() answers from the stored map without touching the bus.
 */
#include "core/NetworkManagerWifiSource.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString settingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString settingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString connectionInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const uint activated = 2; // NM_ACTIVE_CONNECTION_STATE_ACTIVATED

using ConnectionSettings = QMap<QString, QVariantMap>;

// Reads one property through the standard D-Bus properties interface, blocking for up to 5000 ms.
// An error gives an invalid QVariant, which callers see as an empty list, an empty string or 0.
QVariant dbusProperty(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    const QDBusReply<QVariant> reply = bus.call(call, QDBus::Block, 5000);
    return reply.isValid() ? reply.value() : QVariant();
}

QList<QDBusObjectPath> paths(const QVariant &value)
{
    QList<QDBusObjectPath> result;
    // The list may arrive still marshalled as a QDBusArgument or already converted, so both forms
    // are accepted; an invalid value gives an empty list.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> result;
    else
        result = qdbus_cast<QList<QDBusObjectPath>>(value);
    return result;
}

} // namespace

// Has to stand outside the unnamed namespace, because the macro specializes a Qt template in the
// global one.
Q_DECLARE_METATYPE(ConnectionSettings)

WifiSource *WifiSource::create(QObject *parent)
{
    // Profiles are read from the system bus, where NetworkManager registers. The parent, if there
    // is one, owns the new object.
    return new NetworkManagerWifiSource(QDBusConnection::systemBus(), parent);
}

NetworkManagerWifiSource::NetworkManagerWifiSource(const QDBusConnection &bus, QObject *parent)
    : WifiSource(parent)
    , m_bus(bus)
    , m_watcher(new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    // Must happen before the first GetSettings reply is decoded; QtDBus can't turn the nested map
    // into an unregistered type.
    qDBusRegisterMetaType<ConnectionSettings>();
    // The watcher works from construction on, so a service that starts later triggers a scan even
    // if update() has not been called.
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &NetworkManagerWifiSource::rescan);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &NetworkManagerWifiSource::serviceVanished);
}

void NetworkManagerWifiSource::update()
{
    // While the bus is not connected the flag stays false, so a later update() tries to subscribe
    // again.
    if (!m_subscribed && m_bus.isConnected()) {
        // Any change of profiles or of the active connections leads to one rescan.
        m_bus.connect(service, settingsPath, settingsInterface, QStringLiteral("NewConnection"), this, SLOT(rescan()));
        m_bus.connect(service, settingsPath, settingsInterface, QStringLiteral("ConnectionRemoved"), this,
                      SLOT(rescan()));
        // An empty path matches the signal from any object, so profiles and connections created
        // later are covered too.
        m_bus.connect(service, QString(), connectionInterface, QStringLiteral("Updated"), this, SLOT(rescan()));
        m_bus.connect(service, managerPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(rescan()));
        m_bus.connect(service, QString(), activeInterface, QStringLiteral("StateChanged"), this, SLOT(rescan()));
        m_subscribed = true;
    }
    rescan();
}

// An unknown id gives a default-constructed WifiNetwork.
WifiNetwork NetworkManagerWifiSource::network(const QString &id) const
{
    return m_profiles.value(id);
}

// Leaves m_profiles as it is, so network() keeps answering from the last successful scan.
void NetworkManagerWifiSource::serviceVanished()
{
    // The profiles still exist; only the service that reports them is gone.
    qInfo("NetworkManagerWifiSource: NetworkManager left the bus; Wi-Fi rules keep their records");
}

// Fills profiles and returns true, or returns false if the service is absent or the profile list
// can't be fetched. The calls run one after another and block the thread: 4 profiles and 1 active
// connection take 1 + 4 + 1 + 2 = 8 calls after the name check, each with its own 5000 ms limit.
bool NetworkManagerWifiSource::read(QMap<QString, WifiNetwork> *profiles) const
{
    if (!m_bus.isConnected() || !m_bus.interface() || !m_bus.interface()->isServiceRegistered(service))
        return false;
    QDBusMessage list = QDBusMessage::createMethodCall(service, settingsPath, settingsInterface,
                                                       QStringLiteral("ListConnections"));
    const QDBusReply<QList<QDBusObjectPath>> connections = m_bus.call(list, QDBus::Block, 5000);
    if (!connections.isValid())
        return false;

    for (const QDBusObjectPath &path : connections.value()) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, path.path(), connectionInterface,
                                                          QStringLiteral("GetSettings"));
        const QDBusReply<ConnectionSettings> reply = m_bus.call(get, QDBus::Block, 5000);
        // A profile that can't be read is left out without failing the scan; rescan() then treats
        // it as not present.
        if (!reply.isValid())
            continue;
        const ConnectionSettings settings = reply.value();
        const QVariantMap connection = settings.value(QStringLiteral("connection"));
        if (connection.value(QStringLiteral("type")).toString() != QLatin1String("802-11-wireless"))
            continue;
        WifiNetwork network;
        network.id = connection.value(QStringLiteral("uuid")).toString();
        const QByteArray ssid = settings.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray();
        // The SSID is a byte array on the bus and is decoded as UTF-8; without one, the profile's
        // own name stands in.
        network.name = ssid.isEmpty() ? connection.value(QStringLiteral("id")).toString() : QString::fromUtf8(ssid);
        network.valid = !network.id.isEmpty();
        network.defined = network.valid;
        // The UUID is the map key, so a profile without one can't be tracked.
        if (network.valid)
            profiles->insert(network.id, network);
    }

    const QVariant active = dbusProperty(m_bus, managerPath, QStringLiteral("org.freedesktop.NetworkManager"),
                                     QStringLiteral("ActiveConnections"));
    for (const QDBusObjectPath &path : paths(active)) {
        const QString uuid = dbusProperty(m_bus, path.path(), activeInterface, QStringLiteral("Uuid")).toString();
        const uint state = dbusProperty(m_bus, path.path(), activeInterface, QStringLiteral("State")).toUInt();
        auto it = profiles->find(uuid);
        // Active connections of other kinds, such as wired ones, have no entry in the map and are
        // passed over. A failed State read gives 0, which does not equal 2, so the profile stays
        // inactive.
        if (it != profiles->end() && state == activated)
            it->active = true;
    }
    return true;
}

void NetworkManagerWifiSource::rescan()
{
    QMap<QString, WifiNetwork> now;
    if (!read(&now)) {
        // Logged once per absence; the next successful scan resets the flag. The stored profiles
        // stay untouched and nothing is emitted.
        if (!m_absentLogged)
            qInfo("NetworkManagerWifiSource: NetworkManager is not available; no Wi-Fi networks are reported");
        m_absentLogged = true;
        return;
    }
    m_absentLogged = false;
    const QMap<QString, WifiNetwork> before = m_profiles;
    // Replaced before the first signal, so a slot that calls network() already sees the new state.
    m_profiles = now;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!now.contains(it.key())) {
            // A removed profile is reported with nothing but its id filled in.
            WifiNetwork gone;
            gone.id = it.key();
            emit networkChanged(gone);
        }
    }
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        const WifiNetwork old = before.value(it.key());
        // Reports of an unchanged inactive profile would only rewrite its record.
        if (!before.contains(it.key()) || old.active != it->active || old.name != it->name || it->active)
            emit networkChanged(it.value());
    }
}
