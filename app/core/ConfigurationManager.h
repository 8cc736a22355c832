#pragma once

#include <QJsonArray>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSettings;

// The tree behind every ConfigurationManager view: built-in values with the
// user's settings laid over them.
struct ConfigurationData
{
    QVariantMap tree;
    QSettings *settings = nullptr; // not owned
};

// One configuration tree addressed by slash-separated paths ("app/log_level").
// A value type: copies and group views all share the same tree, and once a
// settings store is attached every write goes through to it as well.
class ConfigurationManager
{
public:
    ConfigurationManager();

    void load(const QString &path);
    bool readJsonFile(const QString &path);
    bool writeJsonFile(const QString &path) const;

    void attachSettings(QSettings *settings);

    QVariant value(const QString &path, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &path, const QVariant &value);
    void remove(const QString &path);

    QString getString(const QString &path, const QString &defaultValue = QString()) const;
    bool getBool(const QString &path, bool defaultValue = false) const;
    int getInt(const QString &path, int defaultValue = 0) const;
    void setString(const QString &path, const QString &value);
    void setBool(const QString &path, bool value);
    void setInt(const QString &path, int value);

    ConfigurationManager group(const QString &path) const;
    ConfigurationManager group(const QStringList &paths) const;
    bool isGroup(const QString &path) const;
    bool isGroup(const QStringList &paths) const;

    QMap<QString, QString> getStringMap() const;
    void setStringMap(const QMap<QString, QString> &map);

    QJsonArray getJsonArray(const QString &path) const;

    ConfigurationManager root() const;
    QStringList prefix() const;

private:
    QStringList fullPath(const QString &path) const;
    void importSettings(QSettings *settings);

    QSharedPointer<ConfigurationData> m_data;
    QStringList m_prefix;
};
