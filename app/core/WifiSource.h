#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// One saved Wi-Fi profile as the system reports it.
struct WifiNetwork
{
    QString id;   // stable identifier of the profile
    QString name; // the network's name (SSID)
    bool valid = false;
    bool defined = false; // the system knows the profile
    bool active = false;  // connected now
};
Q_DECLARE_METATYPE(WifiNetwork)

// Reports the system's Wi-Fi profiles and their changes.
class WifiSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Reports every profile through networkChanged, now or soon.
    virtual void update() = 0;
    // The profile as known now; not valid when the system has none by that id.
    virtual WifiNetwork network(const QString &id) const = 0;

    // The system's own source.
    static WifiSource *create(QObject *parent);

signals:
    // A profile appeared or changed; a profile that was deleted comes with valid false.
    void networkChanged(WifiNetwork network);
};
