#pragma once

#include "core/Storage.h"

#include <QMap>
#include <QObject>

class QSettings;

// The Storage over the per-user settings store: group "state", one subgroup
// per object named "<class>:<object name>".
class SettingsStorage : public QObject, public Storage
{
    Q_OBJECT
public:
    explicit SettingsStorage(QSettings *settings, QObject *parent = nullptr);

    void store(QObject *object, const QVariantMap &values, int flags) override;
    QVariantMap restore(QObject *object) override;
    void discard(QObject *object) override;
    void discardAll() override;

    static QString groupName(const QObject *object);

private:
    QVariantMap readGroup(const QString &group, bool remove);

    QMap<QString, int> flags;
    QMap<QString, QVariantMap> pending;
    QSettings *settings;
};
