// The encrypted drive through the client program itself: a profile with one
// encrypted folder set to stay readable offline, the program started as a
// user starts it, the drive used, and the program ended by SIGTERM.

#include "DevService.h"
#include "TestMain.h"

#include "../daemon_exe/CtrReference.h"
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
#include "drivecontrol/DaemonProcess.h"
#include "drivecontrol/MountCleanup.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";
const QByteArray kKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// The owner of the profile's rows while the test writes them.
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

QByteArray procField(qint64 pid, const char *name)
{
    return readAll(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
}

bool alive(qint64 pid)
{
    const QByteArray stat = procField(pid, "stat");
    return !stat.isEmpty() && !stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
}

// Live daemon processes serving this mount folder, whoever their parent is now.
QList<qint64> daemonsFor(const QString &mount)
{
    const QByteArray wanted = "VANTOREL_MOUNT=" + mount.toLocal8Bit();
    QList<qint64> result;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || procField(pid, "comm").trimmed() != "encrypted" || !alive(pid))
            continue;
        if (procField(pid, "environ").split('\0').contains(wanted))
            result << pid;
    }
    return result;
}

} // namespace

class TestDriveEndToEnd : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_client;
    QString m_local;
    QString m_storage;

    QString profile(const QString &folder) const { return m_home.path() + QLatin1Char('/') + folder; }
    QString cacheFolder() const { return profile(QStringLiteral("cache/Calvenor/corvaneclient")); }

    QString logs() const
    {
        QString all = QString::fromUtf8(readAll(cacheFolder() + QStringLiteral("/corvaneclient.log")));
        for (const QString &name : QDir(cacheFolder()).entryList({QStringLiteral("*.daemon.*.log")}, QDir::Files))
            all += QStringLiteral("\n--- %1\n").arg(name) + QString::fromUtf8(readAll(cacheFolder() + '/' + name));
        return all;
    }

    // The profile as the program finds it: its settings file, and a database
    // with one encrypted sync setting whose key sits in the secret store.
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
            settings.setValue(QStringLiteral("net/server"), QStringLiteral("CUSTOM"));
            settings.setValue(QStringLiteral("ui/dbg_dialog_server_url"), m_service.url());
            settings.setValue(QStringLiteral("app/log_level"), QStringLiteral("DBG"));
            settings.setValue(QStringLiteral("feature/encryption"), true);
            settings.setValue(QStringLiteral("app/decrypt_when_offline"), true);
        }

        AppLocations locations(&config);
        bool added = false;
        {
            R9Database db;
            db.init(&locations);
            ProfileUser user;
            user.id = UserDao(&db).loadOrCreateUser(user.accountName(), user.serverId()).id();
            FilesafeTO_v2 safe;
            safe.safeId = QStringLiteral("private-plain");
            safe.safeName = QStringLiteral("Private");
            safe.safeType = QStringLiteral("PRIVATE");
            safe.access = QStringLiteral("rcud");
            safe.rootFolderId = QStringLiteral("0");
            FileSafeDao(&db, &locations, nullptr, &user).insert(safe);

            SyncSetting setting;
            setting.setSafeId(safe.safeId);
            setting.setSafeName(safe.safeName);
            setting.setSafeType(safe.safeType);
            setting.setRemoteDir(QStringLiteral("/"));
            setting.setLocalDir(m_local);
            setting.setRootFolderId(safe.rootFolderId);
            setting.setEncryption(1);
            setting.setEncryptionKey(kKey);
            SyncSettingsDao dao(std::make_shared<CredentialKeyStore>(&locations), &db, &user);
            added = dao.add(setting) && CredentialStore(&locations).loadSyncSettingKey(setting.id()) == kKey;
        }
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        LocalValueCipher::setConfiguration(nullptr);
        return added;
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("needs root and a FUSE device");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs the keyring wrapper");
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));

        for (const char *folder : {"home", "cache", "config", "data", "run"})
            QDir().mkpath(profile(QLatin1String(folder)));
        QFile::setPermissions(profile(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_local = profile(QStringLiteral("home/Private"));
        QDir().mkpath(m_local);
        m_storage = DaemonProcess::storageFolderFor(m_local);

        // The program shares the secret store's session bus with the test.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", profile(QStringLiteral("home")));
        m_env.insert("XDG_CACHE_HOME", profile(QStringLiteral("cache")));
        m_env.insert("XDG_CONFIG_HOME", profile(QStringLiteral("config")));
        m_env.insert("XDG_DATA_HOME", profile(QStringLiteral("data")));
        m_env.insert("XDG_RUNTIME_DIR", profile(QStringLiteral("run")));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("SSL_CERT_FILE", m_service.caCertificatePath());
        QVERIFY(writeProfile());
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("client and daemon logs:\n%s", qPrintable(logs().right(12000)));
        if (m_client && m_client->state() != QProcess::NotRunning) {
            m_client->kill();
            m_client->waitForFinished(5000);
        }
        for (qint64 pid : daemonsFor(m_local))
            ::kill(pid_t(pid), SIGKILL);
        if (MountCleanup::isMounted(m_local))
            MountCleanup::detach(m_local);
    }

    void driveServesWhileTheProgramRunsAndEndsWithIt()
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessEnvironment(m_env);
        m_client->setProcessChannelMode(QProcess::ForwardedChannels);
        m_client->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        QVERIFY(m_client->waitForStarted(10000));

        // Nobody logs in: the drive comes up because it stays readable offline.
        QTRY_VERIFY_WITH_TIMEOUT(MountCleanup::isMounted(m_local), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(daemonsFor(m_local).size() == 1, 10000);
        const qint64 daemon = daemonsFor(m_local).first();
        QTRY_VERIFY_WITH_TIMEOUT(
            logs().contains(QStringLiteral("Daemon with pid '%1' registered").arg(daemon)), 15000);

        // What is written through the drive is stored enciphered under the setting's key.
        const QByteArray plain = "Written through the client's drive.\n";
        {
            QFile file(m_local + QStringLiteral("/note.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(plain), qint64(plain.size()));
        }
        QCOMPARE(readAll(m_local + QStringLiteral("/note.txt")), plain);
        const QByteArray stored = readAll(m_storage + QStringLiteral("/note.txt"));
        QCOMPARE(stored.size(), 8 + plain.size());
        QVERIFY(!stored.contains(plain));
        bool ok = false;
        QCOMPARE(ctrref::decryptStorageFile(m_storage + QStringLiteral("/note.txt"), ctrref::daemonKey(kKey), &ok), plain);
        QVERIFY(ok);

        // SIGTERM ends the program normally, and the drive with it.
        QCOMPARE(::kill(pid_t(m_client->processId()), SIGTERM), 0);
        QVERIFY(m_client->waitForFinished(20000));
        QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_client->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(daemon), 5000);
        QCOMPARE(daemonsFor(m_local), QList<qint64>());
        QVERIFY(!MountCleanup::isMounted(m_local));
        // Asked to stop, not killed: it unmounted itself and ended with 0.
        QVERIFY(logs().contains(QStringLiteral("FS daemon finished with return value 0")));
        QVERIFY(logs().contains(QStringLiteral("FS driver stopped")));
        QCOMPARE(ctrref::decryptStorageFile(m_storage + QStringLiteral("/note.txt"), ctrref::daemonKey(kKey)), plain);
    }
};

CORVANE_TEST_MAIN(TestDriveEndToEnd)
#include "tst_driveendtoend.moc"
