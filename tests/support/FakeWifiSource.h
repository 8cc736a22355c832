/*
 * Keeps profiles in a map by id and passes them to listeners through networkChanged, one on each
 * set() and the whole map on update().
 */
#pragma once

#include "core/WifiSource.h"

#include <QMap>

// Wi-Fi profiles a test sets; update() reports every one of them.
class FakeWifiSource : public WifiSource
{
public:
    using WifiSource::WifiSource;

    void update() override
    {
        for (const WifiNetwork &network : networks)
            emit networkChanged(network);
    }
    WifiNetwork network(const QString &id) const override { return networks.value(id); }

    void set(const QString &id, const QString &name, bool active)
    {
        WifiNetwork network;
        network.id = id;
        network.name = name;
        network.valid = true;
        network.defined = true;
        network.active = active;
        // Stored before the signal, so a slot that calls network(id) already gets the new values.
        networks.insert(id, network);
        emit networkChanged(network);
    }

    QMap<QString, WifiNetwork> networks;
};
