#pragma once

#include <QObject>

// The Wi-Fi rules of automatic synchronisation (reduced form).
class WifiController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void autoSyncStateChanged(bool allowed);
    void wifiStateChanged();
};
