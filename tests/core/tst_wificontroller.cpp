// Wi-Fi rules over a source of profiles the test controls.

#include "FakeWifiSource.h"
#include "TestMain.h"
#include "TestSettingsStore.h"

#include "core/ConfigurationManager.h"
#include "core/WifiController.h"

#include <QSignalSpy>
#include <QtTest>

// Checks how WifiController turns reports about network profiles into stored records and signals.
// Tests build a Fixture, which joins a settings store, a ConfigurationManager and a FakeWifiSource
// to a controller, then call report() with an identifier, a name and whether the network is
// connected; the restart test builds the same parts by hand, twice. Results are read on two sides:
// the keys under net/wifi/ and the signals caught by spies. The spies collect over a whole test,
// so a test that judges a later step drains them first.
class TestWifiController : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // An invalid QVariant leaves the key out of the settings, which is a different case from
        // storing false. The key goes in before the controller is built, so it is there whenever
        // the controller reads it.
        explicit Fixture(const QVariant &syncNewWifis = QVariant())
        {
            settings = store.open();
            if (syncNewWifis.isValid())
                settings->setValue("net/sync_new_wifis", syncNewWifis);
            config.attachSettings(settings.get());
            source = new FakeWifiSource;
            controller = std::make_unique<WifiController>(&config, source);
            // Attached after the controller is built, so signals sent during its construction are
            // not counted.
            announced = std::make_unique<QSignalSpy>(controller.get(), &WifiController::autoSyncStateChanged);
            changed = std::make_unique<QSignalSpy>(controller.get(), &WifiController::wifiStateChanged);
        }
        // Empties the spy as it reads, so the next call returns just what was announced in
        // between. Calling it and ignoring the result discards earlier signals.
        QList<bool> announcements()
        {
            QList<bool> result;
            for (const QList<QVariant> &args : *announced)
                result << args.at(0).toBool();
            announced->clear();
            return result;
        }
        // Members are destroyed in reverse order: the spies first, then the controller, then the
        // config and the settings it works on. Keep this order when adding members.
        TestSettingsStore store;
        std::unique_ptr<QSettings> settings;
        ConfigurationManager config;
        FakeWifiSource *source;
        std::unique_ptr<WifiController> controller;
        std::unique_ptr<QSignalSpy> announced;
        std::unique_ptr<QSignalSpy> changed;
    };

private slots:
    void firstSeenNetwork_data()
    {
        QTest::addColumn<QVariant>("syncNewWifis");
        QTest::addColumn<bool>("synchronize");
        QTest::newRow("key absent") << QVariant() << true;
        QTest::newRow("allowed") << QVariant(true) << true;
        QTest::newRow("forbidden") << QVariant(false) << false;
    }

    void firstSeenNetwork()
    {
        QFETCH(QVariant, syncNewWifis);
        QFETCH(bool, synchronize);
        Fixture f(syncNewWifis);
        f.source->report("uuid-home", "Home", false);
        QCOMPARE(f.settings->value("net/wifi/uuid-home/synchronize").toBool(), synchronize);
        QCOMPARE(f.settings->value("net/wifi/uuid-home/SSID").toString(), QStringLiteral("Home"));
        // A missing key and an empty text both pass, since a null QString equals an empty one.
        QCOMPARE(f.settings->value("net/wifi/uuid-home/last_connected").toString(), QString());
        QVERIFY(f.announcements().isEmpty());
        // The record exists by now; it is the connected state that brings the announcement and the
        // time stamp.
        f.source->report("uuid-home", "Home", true);
        QCOMPARE(f.announcements(), QList<bool>({synchronize}));
        QVERIFY(!f.settings->value("net/wifi/uuid-home/last_connected").toString().isEmpty());
        QCOMPARE(f.changed->count(), 2);
    }

    // Two identical reports give two announcements: the controller must not swallow a repeat just
    // because the value is unchanged.
    void everyReportOfTheActiveNetworkAnnounces()
    {
        Fixture f(false);
        f.source->report("cafe", "Cafe", true);
        f.source->report("cafe", "Cafe", true);
        QCOMPARE(f.announcements(), QList<bool>({false, false}));
    }

    void setWifiSyncSetting()
    {
        Fixture f;
        f.source->report("home", "Home", true);
        f.source->report("work", "Work", false);
        f.announcements();
        // Home is the connected network, so changing its rule is announced at once; work is not
        // connected, so its new rule is stored silently.
        f.controller->setWifiSyncSetting("home", false);
        QCOMPARE(f.announcements(), QList<bool>({false}));
        f.controller->setWifiSyncSetting("work", false);
        QVERIFY(f.announcements().isEmpty());
        QCOMPARE(f.settings->value("net/wifi/work/synchronize").toBool(), false);
        // An identifier that was never reported must not gain a record through the setter.
        f.controller->setWifiSyncSetting("unknown", false);
        QVERIFY(f.announcements().isEmpty());
        QVERIFY(!f.settings->contains("net/wifi/unknown/synchronize"));
    }

    // Leaving a forbidden Wi-Fi (for a cable or nothing) lets sync run again.
    void leavingTheCurrentNetworkAllowsSync()
    {
        Fixture f;
        f.source->report("cafe", "Cafe", true);
        f.controller->setWifiSyncSetting("cafe", false);
        f.announcements();
        f.source->report("cafe", "Cafe", false);
        // True is announced although the rule for cafe was just set to false, because that rule
        // counts only while cafe is connected.
        QCOMPARE(f.announcements(), QList<bool>({true}));
        QVERIFY(f.controller->currentNetwork().isEmpty());
        // Another profile going down does not change the rule.
        f.source->report("home", "Home", false);
        QVERIFY(f.announcements().isEmpty());
    }

    void deletedProfileLosesItsRecord()
    {
        Fixture f;
        f.source->report("home", "Home", false);
        // Drops the signal from the report, so the count below belongs to the removal alone.
        f.changed->clear();
        f.source->removeProfile("home");
        QCOMPARE(f.changed->count(), 1);
        QVERIFY(f.controller->knownNetworks().isEmpty());
        QVERIFY(!f.config.isGroup("net/wifi/home"));
        QVERIFY(!f.settings->contains("net/wifi/home/synchronize"));
    }

    void knownNetworksNewestFirst()
    {
        Fixture f;
        f.source->report("never", "Never", false);
        // A record from an earlier run, connected an hour ago.
        f.config.setString("net/wifi/old/last_connected",
                           QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::TextDate));
        f.config.setBool("net/wifi/old/synchronize", true);
        f.source->report("old", "Old", false);
        f.source->report("new", "New", true);
        QStringList order;
        for (const KnownNetwork &network : f.controller->knownNetworks())
            order << network.identifier();
        // The network without a connection time comes last, although it was reported first.
        QCOMPARE(order, QStringList({"new", "old", "never"}));
    }

    void stateTexts()
    {
        Fixture f;
        f.source->report("active", "Active", true);
        f.source->report("never", "Never", false);
        QMap<QString, QString> texts;
        for (const KnownNetwork &network : f.controller->knownNetworks())
            texts.insert(network.identifier(), network.stateText());
        QCOMPARE(texts.value("active"), QStringLiteral("Connected"));
        QCOMPARE(texts.value("never"), QStringLiteral("Unknown"));
        f.source->removeProfile("never");
        // Built by hand because the controller no longer lists the profile; without a profile in
        // the source the text is empty, not "Unknown".
        KnownNetwork gone("never", f.source, f.config.group("net/wifi/never"));
        QCOMPARE(gone.stateText(), QString());
    }

    void recordsSurviveARestart()
    {
        TestSettingsStore store;
        {
            // The inner scope ends the first run: controller, config and settings are destroyed,
            // and QSettings writes pending changes in its destructor. The store outlives the
            // scope, so the second open() finds them.
            auto settings = store.open();
            ConfigurationManager config;
            config.attachSettings(settings.get());
            auto *source = new FakeWifiSource;
            WifiController controller(&config, source);
            source->report("home", "Home", true);
            controller.setWifiSyncSetting("home", false);
        }
        auto settings = store.open();
        ConfigurationManager config;
        config.attachSettings(settings.get());
        auto *source = new FakeWifiSource;
        WifiController controller(&config, source);
        QSignalSpy announced(&controller, &WifiController::autoSyncStateChanged);
        source->report("home", "Home", true);
        // The default for a new network would be true, so false can only come from the stored
        // record.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toBool(), false);
    }
};

CORVANE_TEST_MAIN(TestWifiController)
#include "tst_wificontroller.moc"
