#pragma once

#include "core/ConfigurationManager.h"

#include <QDateTime>
#include <QString>

class WifiSource;

// The record of one Wi-Fi network: whether automatic sync may run on it and
// when it was last connected.
class KnownNetwork
{
public:
    KnownNetwork() = default;
    KnownNetwork(const QString &identifier, WifiSource *source, const ConfigurationManager &group);

    QString identifier() const { return m_identifier; }
    QString name() const;
    bool synchronize() const { return m_synchronize; }
    void setSynchronize(bool value);
    QDateTime lastConnected() const { return m_lastConnected; }
    void setLastConnected(const QDateTime &when);
    QString stateText() const;

    void save();
    void remove();

private:
    QString m_identifier;
    WifiSource *m_source = nullptr;
    ConfigurationManager m_group;
    QDateTime m_lastConnected;
    bool m_synchronize = false;
};
