#pragma once

#include "core/WifiSource.h"

#include <QMap>

// Wi-Fi profiles a test sets; each change is reported like the system would.
class FakeWifiSource : public WifiSource
{
    Q_OBJECT
public:
    using WifiSource::WifiSource;

    void update() override
    {
        for (const WifiNetwork &network : m_networks)
            emit networkChanged(network);
    }
    WifiNetwork network(const QString &id) const override { return m_networks.value(id); }

    // Adds or changes a profile and reports it.
    void report(const QString &id, const QString &name, bool active)
    {
        WifiNetwork network;
        network.id = id;
        network.name = name;
        network.valid = true;
        network.defined = true;
        network.active = active;
        m_networks.insert(id, network);
        emit networkChanged(network);
    }
    // The profile was deleted.
    void removeProfile(const QString &id)
    {
        m_networks.remove(id);
        WifiNetwork gone;
        gone.id = id;
        emit networkChanged(gone);
    }

private:
    QMap<QString, WifiNetwork> m_networks;
};
