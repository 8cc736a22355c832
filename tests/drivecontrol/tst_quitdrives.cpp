// Quitting the client program with two encrypted folders: each drive's stop
// is reported while the other drives are still looked up, so no drive may be
// freed before all have stopped. The program ends with 0 and leaves no dump.

#include "TestMain.h"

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
#include "drivecontrol/MountCleanup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

class ProfileUser : public ILoggedInUser
{
public:
    qint64 id = 0;
    qint64 userId() const override { return id; }
    QString accountName() const override { return QStringLiteral("plain"); }
    QString serverId() const override { return QStringLiteral("CUSTOM"); }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestQuitDrives : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QStringList m_folders;
    std::unique_ptr<QProcess> m_client;

    QString profile(const QString &folder) const { return m_home.path() + QLatin1Char('/') + folder; }
    QString cacheFolder() const { return profile(QStringLiteral("cache/Calvenor/corvaneclient")); }
    QString log() const { return QString::fromUtf8(readAll(cacheFolder() + QStringLiteral("/corvaneclient.log"))); }

    // Two encrypted settings, each with its own key in the secret store, set
    // to stay readable offline so that the drives start without a login.
    bool writeProfile()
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
            QSettings settings(profile(QStringLiteral("config/Calvenor/corvaneclient.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("app/log_level"), QStringLiteral("DBG"));
            settings.setValue(QStringLiteral("feature/encryption"), true);
            settings.setValue(QStringLiteral("app/decrypt_when_offline"), true);
        }

        AppLocations locations(&config);
        int stored = 0;
        {
            R9Database db;
            db.init(&locations);
            ProfileUser user;
            user.id = UserDao(&db).loadOrCreateUser(user.accountName(), user.serverId()).id();
            SyncSettingsDao dao(std::make_shared<CredentialKeyStore>(&locations), &db, &user);
            for (int i = 0; i < m_folders.size(); ++i) {
                FilesafeTO_v2 safe;
                safe.safeId = QStringLiteral("safe-%1").arg(i);
                safe.safeName = QStringLiteral("Safe %1").arg(i);
                safe.safeType = QStringLiteral("TEAMSAFE");
                safe.access = QStringLiteral("rcud");
                safe.rootFolderId = QStringLiteral("0");
                FileSafeDao(&db, &locations, nullptr, &user).insert(safe);
                SyncSetting setting;
                setting.setSafeId(safe.safeId);
                setting.setSafeName(safe.safeName);
                setting.setSafeType(safe.safeType);
                setting.setRemoteDir(QStringLiteral("/"));
                setting.setLocalDir(m_folders.at(i));
                setting.setRootFolderId(safe.rootFolderId);
                setting.setEncryption(1);
                stored += dao.add(setting) ? 1 : 0;
            }
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        LocalValueCipher::setConfiguration(nullptr);
        return stored == m_folders.size();
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("needs root and a FUSE device");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs the keyring wrapper");
        for (const char *folder : {"home", "cache", "config", "data", "run"})
            QDir().mkpath(profile(QLatin1String(folder)));
        QFile::setPermissions(profile(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char *name : {"First", "Second", "Third"}) {
            m_folders << profile(QStringLiteral("home/") + QLatin1String(name));
            QDir().mkpath(m_folders.last());
        }
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", profile(QStringLiteral("home")));
        m_env.insert("XDG_CACHE_HOME", profile(QStringLiteral("cache")));
        m_env.insert("XDG_CONFIG_HOME", profile(QStringLiteral("config")));
        m_env.insert("XDG_DATA_HOME", profile(QStringLiteral("data")));
        m_env.insert("XDG_RUNTIME_DIR", profile(QStringLiteral("run")));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        QVERIFY(writeProfile());
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("client log:\n%s", qPrintable(log().right(12000)));
        if (m_client && m_client->state() != QProcess::NotRunning) {
            m_client->kill();
            m_client->waitForFinished(5000);
        }
        for (const QString &folder : qAsConst(m_folders)) {
            if (MountCleanup::isMounted(folder))
                MountCleanup::detach(folder);
        }
    }

    void quitWithSeveralDrivesEndsCleanly()
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(m_env);
        m_client->setProcessChannelMode(QProcess::ForwardedChannels);
        m_client->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        QVERIFY(m_client->waitForStarted(10000));
        for (const QString &folder : qAsConst(m_folders))
            QTRY_VERIFY_WITH_TIMEOUT(MountCleanup::isMounted(folder), 30000);
        const QRegularExpression registered(QStringLiteral("Daemon with pid .\\d+. registered"));
        QTRY_VERIFY_WITH_TIMEOUT(log().count(registered) >= m_folders.size(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Started out-of-process exception handler."), 15000);

        // The quit of the Quit action, as SIGTERM starts it.
        QCOMPARE(::kill(pid_t(m_client->processId()), SIGTERM), 0);
        QVERIFY(m_client->waitForFinished(30000));
        QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_client->exitCode(), 0);
        QVERIFY(log().contains("R9Application shutdown"));
        for (const QString &folder : qAsConst(m_folders))
            QVERIFY2(!MountCleanup::isMounted(folder), qPrintable(folder));
        QCOMPARE(log().count(QStringLiteral("FS daemon finished with return value 0")), m_folders.size());
        // No crash, so nothing for the next start to offer.
        QCOMPARE(QDir(cacheFolder()).entryList({QStringLiteral("*.dmp")}, QDir::Files), QStringList());
    }
};

CORVANE_TEST_MAIN(TestQuitDrives)
#include "tst_quitdrives.moc"
