#pragma once

#include "core/ConfigurationManager.h"
#include "core/KnownNetwork.h"
#include "core/WifiSource.h"

#include <QList>
#include <QMap>
#include <QObject>

// Per-network rules that allow or forbid automatic sync runs on Wi-Fi.
class WifiController : public QObject
{
    Q_OBJECT
public:
    WifiController(ConfigurationManager *configuration, QObject *parent = nullptr);
    // For tests: another source of Wi-Fi profiles (taken over as a child).
    WifiController(ConfigurationManager *configuration, WifiSource *source, QObject *parent = nullptr);

    QList<KnownNetwork> knownNetworks() const;
    bool syncOnNewWifi() const { return m_syncOnNewWifi; }
    QString currentNetwork() const { return m_currentNetwork; }

signals:
    void autoSyncStateChanged(bool newStatus);
    void wifiStateChanged();

public slots:
    void setSyncOnNewWifi(bool value);
    void setWifiSyncSetting(QString id, bool value);

private slots:
    void onConfigurationChanged(WifiNetwork network);

private:
    void setAutoSyncState(bool allowed);

    QMap<QString, KnownNetwork> m_knownNetworks;
    WifiSource *m_source;
    ConfigurationManager m_wifiGroup;
    QString m_currentNetwork;
    bool m_syncOnNewWifi = true;
};
