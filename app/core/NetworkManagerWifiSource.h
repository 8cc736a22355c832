#pragma once

#include "core/WifiSource.h"

#include <QDBusConnection>
#include <QMap>

class QDBusServiceWatcher;

// Saved Wi-Fi profiles ("802-11-wireless") and the active connections of
// NetworkManager over D-Bus. Profiles are identified by their UUID, which
// stays when the service renumbers its object paths.
class NetworkManagerWifiSource : public WifiSource
{
    Q_OBJECT
public:
    explicit NetworkManagerWifiSource(const QDBusConnection &bus, QObject *parent = nullptr);

    void update() override;
    WifiNetwork network(const QString &id) const override;

private slots:
    void rescan();
    void serviceVanished();

private:
    bool read(QMap<QString, WifiNetwork> *profiles) const;

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher;
    QMap<QString, WifiNetwork> m_profiles;
    bool m_absentLogged = false;
    bool m_subscribed = false;
};
