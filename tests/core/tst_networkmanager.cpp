// Wi-Fi profiles read from a NetworkManager stand-in (python3-dbusmock).

#include "LogCapture.h"
#include "TestMain.h"
#include "TestSettingsStore.h"

#include "core/ConfigurationManager.h"
#include "core/NetworkManagerWifiSource.h"
#include "core/WifiController.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString nm = QStringLiteral("org.freedesktop.NetworkManager");

} // namespace

class TestNetworkManager : public QObject
{
    Q_OBJECT

private:
    QProcess m_mock;
    QString m_device;
    QString m_accessPoint;

    // Built at the first call, which comes after startMock() has seen the service on the bus. It
    // addresses the service by name, so the same object still serves after a restart.
    QDBusInterface *mock()
    {
        static QDBusInterface iface(nm, "/org/freedesktop/NetworkManager", "org.freedesktop.DBus.Mock",
                                    QDBusConnection::sessionBus());
        return &iface;
    }

    // Waits for the reply and returns its first argument as text. An error is logged and gives an
    // empty string, as does a reply without arguments, so callers that need a path check for
    // empty.
    QString call(const QString &method, const QVariantList &args)
    {
        const QDBusMessage reply = mock()->callWithArgumentList(QDBus::Block, method, args);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("%s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
            return QString();
        }
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    }

    // The profile's settings come as a map of sections, each a map of its own. Qt hands over such
    // a nested type undecoded, so it is streamed into a typed map, from which
    // settings["connection"]["uuid"] is read.
    QString uuidOf(const QString &connectionPath)
    {
        QDBusInterface connection(nm, connectionPath, "org.freedesktop.NetworkManager.Settings.Connection",
                                  QDBusConnection::sessionBus());
        const QDBusMessage reply = connection.call("GetSettings");
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        QMap<QString, QVariantMap> settings;
        arg >> settings;
        return settings.value("connection").value("uuid").toString();
    }

    bool startMock()
    {
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The template serves the system bus: make the private session bus that one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", env.value("DBUS_SESSION_BUS_ADDRESS"));
        m_mock.setProcessEnvironment(env);
        m_mock.start("/usr/bin/python3", {"-m", "dbusmock", "--template", "networkmanager"});
        if (!m_mock.waitForStarted(10000))
            return false;
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QElapsedTimer timer;
        timer.start();
        // A started process has not yet claimed its name. The bus is asked every 50 ms for up to
        // 15 seconds, and calls made before that would fail.
        while (!bus->isServiceRegistered(nm) && timer.elapsed() < 15000)
            QTest::qWait(50);
        return bus->isServiceRegistered(nm);
    }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(startMock());
        // The casts fix the D-Bus types that are sent: a uint goes out as an unsigned number and a
        // uchar as a byte, where a plain literal would go as a signed int.
        m_device = call("AddWiFiDevice", {"wlan0", "wlan0", uint(100)});
        m_accessPoint = call("AddAccessPoint", {m_device, "ap1", "Home Net", "00:11:22:33:44:55", uint(2), uint(2412),
                                                uint(54000), QVariant::fromValue(uchar(80)), uint(0)});
        QVERIFY(!m_device.isEmpty() && !m_accessPoint.isEmpty());
    }

    void cleanupTestCase()
    {
        m_mock.kill();
        // kill() does not wait, so this lets the process end before its QProcess is destroyed.
        m_mock.waitForFinished(5000);
    }

    void profilesByUuidAndActivity()
    {
        TestSettingsStore store;
        auto settings = store.open();
        ConfigurationManager config;
        config.attachSettings(settings.get());
        auto *source = new NetworkManagerWifiSource(QDBusConnection::sessionBus());
        WifiController controller(&config, source);
        QSignalSpy announced(&controller, &WifiController::autoSyncStateChanged);

        // So far the profile is merely known, not connected: after update() it has a name and a
        // settings record but is not active.
        const QString connection = call("AddWiFiConnection", {m_device, "home", "Home Net", "wpa-psk"});
        const QString uuid = uuidOf(connection);
        QVERIFY(!uuid.isEmpty());
        source->update();
        QCOMPARE(source->network(uuid).name, QStringLiteral("Home Net"));
        QVERIFY(!source->network(uuid).active);
        QCOMPARE(settings->value("net/wifi/" + uuid + "/SSID").toString(), QStringLiteral("Home Net"));

        const QString active = call("AddActiveConnection", {QStringList{m_device}, connection, m_accessPoint, "a1", uint(2)});
        source->update();
        QVERIFY(source->network(uuid).active);
        QCOMPARE(controller.currentNetwork(), uuid);
        controller.setWifiSyncSetting(uuid, false);
        // Drops the signals caused by the steps above, so that whatever is counted next comes from
        // the disconnection.
        announced.clear();

        // The service announces the change of its active connections itself.
        call("RemoveActiveConnection", {m_device, active});
        // No update() is called here. The signal has to come from the service's own notice,
        // handled while this macro runs the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), 10000);
        // Synchronising was turned off for this one network, so leaving it must announce true
        // again.
        QCOMPARE(announced.last().at(0).toBool(), true);

        // The service going away takes no record with it.
        LogCapture log;
        m_mock.kill();
        m_mock.waitForFinished(5000);
        source->update();
        // An unreachable service must not be read as an empty list of profiles, or the user's
        // choice for each network would be lost.
        QCOMPARE(controller.knownNetworks().size(), 1);
        QVERIFY(settings->contains("net/wifi/" + uuid + "/synchronize"));
        QVERIFY(log.texts().join('\n').contains("NetworkManager is not available"));

        // Back again, the profile deleted: its record goes.
        QVERIFY(startMock());
        m_device = call("AddWiFiDevice", {"wlan0", "wlan0", uint(100)});
        source->update();
        QVERIFY(controller.knownNetworks().isEmpty());
        QVERIFY(!settings->contains("net/wifi/" + uuid + "/synchronize"));
    }
};

CORVANE_TEST_MAIN(TestNetworkManager)
#include "tst_networkmanager.moc"
