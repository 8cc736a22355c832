/*
 * Decides whether automatic sync is allowed on the network in use and remembers a sync choice for
 * each known Wi-Fi. The source reports through networkChanged; onConfigurationChanged() then
 * updates the records, the settings under net/wifi and m_currentNetwork, and signals the outcome.
 * Leaving the current Wi-Fi allows sync again.
 */
#include "core/WifiController.h"

#include <QSettings>

#include <algorithm>

WifiController::WifiController(ConfigurationManager *configuration, QObject *parent)
    : WifiController(configuration, nullptr, parent)
{
}

WifiController::WifiController(ConfigurationManager *configuration, WifiSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source ? source : WifiSource::create(this))
    , m_wifiGroup(configuration->group(QStringLiteral("net/wifi")))
{
    qRegisterMetaType<WifiNetwork>("WifiNetwork");
    // Makes this object the owner of a source that was passed in.
    m_source->setParent(this);
    m_syncOnNewWifi = QSettings().value(QStringLiteral("net/sync_new_wifis"), true).toBool();
    connect(m_source, &WifiSource::networkChanged, this, &WifiController::onConfigurationChanged);
    // After the connect, since a report sent during this call would otherwise be lost;
    // m_syncOnNewWifi must be read by then too.
    m_source->update();
}

void WifiController::onConfigurationChanged(WifiNetwork network)
{
    const QString &id = network.id;
    if (network.valid && network.defined) {
        // Asked before the record can write to its group: only a network without stored settings
        // gets the default, so an earlier choice survives a restart.
        const bool seen = m_wifiGroup.isGroup(id);
        KnownNetwork record(id, m_source, m_wifiGroup.group(id));
        if (!seen)
            record.setSynchronize(m_syncOnNewWifi);
        if (network.active) {
            setAutoSyncState(record.synchronize());
            m_currentNetwork = id;
            record.setLastConnected(QDateTime::currentDateTimeUtc());
        } else if (id == m_currentNetwork) {
            // Left the current Wi-Fi (a cable or nothing now): its rule no longer applies.
            m_currentNetwork.clear();
            setAutoSyncState(true);
        }
        m_knownNetworks.insert(id, record);
        emit wifiStateChanged();
        return;
    }
    if (id == m_currentNetwork) {
        m_currentNetwork.clear();
        setAutoSyncState(true);
    }
    // Forgetting a network drops its stored choice as well; if it returns, it counts as new.
    if (m_knownNetworks.remove(id) > 0) {
        m_wifiGroup.remove(id);
        emit wifiStateChanged();
    }
}

void WifiController::setAutoSyncState(bool allowed)
{
    emit autoSyncStateChanged(allowed);
}

// Applies to networks first seen from now on; known ones keep their choice.
void WifiController::setSyncOnNewWifi(bool value)
{
    m_syncOnNewWifi = value;
    QSettings().setValue(QStringLiteral("net/sync_new_wifis"), value);
}

void WifiController::setWifiSyncSetting(QString id, bool value)
{
    auto it = m_knownNetworks.find(id);
    if (it == m_knownNetworks.end())
        return;
    it->setSynchronize(value);
    if (id == m_currentNetwork)
        setAutoSyncState(value);
}

QList<KnownNetwork> WifiController::knownNetworks() const
{
    QList<KnownNetwork> list = m_knownNetworks.values();
    // Sorts oldest first with never connected networks in front, then reverses: June, none, May
    // becomes none, May, June and comes out as June, May, none.
    std::stable_sort(list.begin(), list.end(), [](const KnownNetwork &a, const KnownNetwork &b) {
        if (!a.lastConnected().isValid())
            return b.lastConnected().isValid();
        if (!b.lastConnected().isValid())
            return false;
        return a.lastConnected().toLocalTime() < b.lastConnected().toLocalTime();
    });
    std::reverse(list.begin(), list.end());
    return list;
}
