#pragma once

// A profile of the client program in a temporary home: its folders, the
// environment that points the program at them, and a settings file and
// database with encrypted sync settings, written as the program finds them.

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/LocalValueCipher.h"
#include "database/CredentialKeyStore.h"
#include "database/FileSafeDao.h"
#include "database/ILoggedInUser.h"
#include "database/R9Database.h"
#include "database/SyncSettingsDao.h"
#include "database/UserDao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

class ClientProfile
{
public:
    // One encrypted folder of the profile, its safe and its drive key (a
    // new one when empty).
    struct EncryptedFolder
    {
        QString safeId;
        QString safeName;
        QString safeType;
        QString localDir;
        QByteArray key;
    };

    // The folders of home, cache, configuration, data and runtime, and the
    // environment of a program that uses them on the X display.
    void create()
    {
        for (const char *folder : {"home", "cache", "config", "data", "run"})
            QDir().mkpath(path(QLatin1String(folder)));
        QFile::setPermissions(path(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", path(QStringLiteral("home")));
        m_env.insert("XDG_CACHE_HOME", path(QStringLiteral("cache")));
        m_env.insert("XDG_CONFIG_HOME", path(QStringLiteral("config")));
        m_env.insert("XDG_DATA_HOME", path(QStringLiteral("data")));
        m_env.insert("XDG_RUNTIME_DIR", path(QStringLiteral("run")));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
    }

    QString path(const QString &folder) const { return m_home.path() + QLatin1Char('/') + folder; }
    QString cacheFolder() const { return path(QStringLiteral("cache/Calvenor/corvaneclient")); }
    QProcessEnvironment &environment() { return m_env; }

    static QByteArray readAll(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString log() const { return QString::fromUtf8(readAll(cacheFolder() + QStringLiteral("/corvaneclient.log"))); }

    // The settings file with these values, and one encrypted setting per
    // folder whose key sits in the secret store. True when all is stored.
    bool write(const QVariantMap &settingValues, const QList<EncryptedFolder> &folders)
    {
        for (const char *var : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            qputenv(var, m_env.value(QLatin1String(var)).toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);

        ConfigurationManager config;
        config.load(QStringLiteral(":/config.json"));
        LocalValueCipher::setConfiguration(&config);
        QCoreApplication::setOrganizationName(config.getString(QStringLiteral("brand/orgName"), QString()));
        QCoreApplication::setApplicationName(config.getString(QStringLiteral("brand/appNameInternal"), QString()));
        {
            QSettings settings(path(QStringLiteral("config/Calvenor/corvaneclient.conf")), QSettings::IniFormat);
            for (auto it = settingValues.cbegin(); it != settingValues.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }

        AppLocations locations(&config);
        int stored = 0;
        {
            R9Database db;
            db.init(&locations);
            Owner user;
            user.id = UserDao(&db).loadOrCreateUser(user.accountName(), user.serverId()).id();
            SyncSettingsDao dao(std::make_shared<CredentialKeyStore>(&locations), &db, &user);
            for (const EncryptedFolder &folder : folders) {
                FilesafeTO_v2 safe;
                safe.safeId = folder.safeId;
                safe.safeName = folder.safeName;
                safe.safeType = folder.safeType;
                safe.access = QStringLiteral("rcud");
                safe.rootFolderId = QStringLiteral("0");
                FileSafeDao(&db, &locations, nullptr, &user).insert(safe);
                SyncSetting setting;
                setting.setSafeId(safe.safeId);
                setting.setSafeName(safe.safeName);
                setting.setSafeType(safe.safeType);
                setting.setRemoteDir(QStringLiteral("/"));
                setting.setLocalDir(folder.localDir);
                setting.setRootFolderId(safe.rootFolderId);
                setting.setEncryption(1);
                if (!folder.key.isEmpty())
                    setting.setEncryptionKey(folder.key);
                const bool added = dao.add(setting);
                const bool keyKept = folder.key.isEmpty()
                                     || CredentialStore(&locations).loadSyncSettingKey(setting.id()) == folder.key;
                stored += added && keyKept ? 1 : 0;
            }
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        LocalValueCipher::setConfiguration(nullptr);
        return stored == folders.size();
    }

private:
    // The owner of the profile's rows while the test writes them.
    class Owner : public ILoggedInUser
    {
    public:
        qint64 id = 0;
        qint64 userId() const override { return id; }
        QString accountName() const override { return QStringLiteral("plain"); }
        QString serverId() const override { return QStringLiteral("CUSTOM"); }
    };

    QTemporaryDir m_home;
    QProcessEnvironment m_env;
};
