/*
 * Checks the names, feature switches and file paths that AppLocations derives from a
 * configuration, and also the BuildInfo texts and waitProcessingEvents(). The tests start from the
 * built-in configuration, from an empty one, or from stored settings supplied through
 * ConfiguredStore. AppLocations is given a pointer to the configuration, so the configuration is
 * created first and outlives it.
 */
#include "TestMain.h"
#include "CoreTestSetup.h"

#include "core/AppLocations.h"
#include "core/BuildInfo.h"
#include "core/ConfigurationManager.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

class TestAppLocations : public QObject
{
    Q_OBJECT

private slots:
    // The expected values are those of the built-in configuration, so a change to the brand data
    // there has to be repeated here.
    void brandFieldsFromBuiltInConfiguration()
    {
        ConfigurationManager config = builtInConfiguration();
        const AppLocations loc(&config);
        QCOMPARE(loc.config, &config);
        QCOMPARE(loc.appName, QStringLiteral("Calvenor Corvane Client"));
        QCOMPARE(loc.appNameInternal, QStringLiteral("corvaneclient"));
        QCOMPARE(loc.domainReverse, QStringLiteral("example.calvenor"));
        QCOMPARE(loc.appVersion, QStringLiteral("1.1.0"));
        QCOMPARE(loc.localSyncDirName, QStringLiteral("Calvenor Corvane"));
        QCOMPARE(loc.apiVersion, 3);
        QCOMPARE(loc.brand, QStringLiteral("velto"));
        QVERIFY(loc.isVeltoBrand());
        QVERIFY(loc.isEncryptionEnabled());
        QVERIFY(!loc.isStatusEnabled());
    }

    // The folders are asked of QStandardPaths at run time, so only the part that AppLocations adds
    // to them is fixed here.
    void paths()
    {
        ConfigurationManager config = builtInConfiguration();
        const AppLocations loc(&config);
        const QString cache = QStandardPaths::standardLocations(QStandardPaths::CacheLocation).first();
        const QString conf = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation).first();
        const QString genCache = QStandardPaths::standardLocations(QStandardPaths::GenericCacheLocation).first();
        const QString genConf = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation).first();
        const QString home = QDir::homePath();
        // Makes sure that the home folder in use is a temporary one and not that of the person
        // running the tests.
        QVERIFY(home.startsWith(QDir::tempPath()));

        QCOMPARE(loc.logFilePath(), cache + "/corvaneclient.log");
        // The path is a template that still holds its "%3". arg() fills the lowest-numbered marker
        // left, whatever its number, so arg(17) puts 17 in that place.
        QCOMPARE(loc.daemonLogFilePath(), cache + "/corvaneclient.daemon.%3.log");
        QCOMPARE(loc.daemonLogFilePath().arg(17), cache + "/corvaneclient.daemon.17.log");
        QCOMPARE(loc.databaseFilePath(), conf + "/example.calvenor.corvaneclient.db3");
        // This one is a bare file name without a folder, unlike the other paths.
        QCOMPARE(loc.ucListFilePath(), QStringLiteral("corvaneclient.uclist"));
        QCOMPARE(loc.oldHomeLogFilePath(), home + "/.corvaneclient.log");
        QCOMPARE(loc.oldCacheLogFilePath(), genCache + "/corvaneclient/corvaneclient.log");
        QCOMPARE(loc.oldHomeDatabaseFilePath(), home + "/.corvaneclient.db3");
        QCOMPARE(loc.oldConfigDatabaseFilePath(), genConf + "/example.calvenor.corvaneclient.db3");
    }

    // Missing keys give empty texts, 0 and false rather than a failure. With an empty internal
    // name the log path is the cache folder, "/" and ".log".
    void missingBrandGivesEmptyParts()
    {
        ConfigurationManager empty;
        const AppLocations loc(&empty);
        QCOMPARE(loc.apiVersion, 0);
        QVERIFY(loc.logFilePath().endsWith(QStringLiteral("/.log")));
        QVERIFY(!loc.isEncryptionEnabled());
        QVERIFY(!loc.isVeltoBrand() && !loc.isOrbelinBrand() && !loc.isLumbrinBrand());
    }

    // The comparison is exact: "Velto" with a capital matches no brand, and neither does an empty
    // text.
    void brandTests_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<bool>("orbelin");
        QTest::addColumn<bool>("velto");
        QTest::addColumn<bool>("lumbrin");
        QTest::newRow("orbelin") << "orbelin" << true << false << false;
        QTest::newRow("velto") << "velto" << false << true << false;
        QTest::newRow("lumbrin") << "lumbrin" << false << false << true;
        QTest::newRow("other case") << "Velto" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }

    void brandTests()
    {
        QFETCH(QString, brand);
        QFETCH(bool, orbelin);
        QFETCH(bool, velto);
        QFETCH(bool, lumbrin);
        ConfigurationManager config = builtInConfiguration();
        // Has to come before the AppLocations is built, since brand is a plain member of that
        // object and not looked up at each call.
        config.setString(QStringLiteral("brand/brand"), brand);
        const AppLocations loc(&config);
        QCOMPARE(loc.isOrbelinBrand(), orbelin);
        QCOMPARE(loc.isVeltoBrand(), velto);
        QCOMPARE(loc.isLumbrinBrand(), lumbrin);
    }

    // A stored value may override a feature switch but not a brand text: appVersion stays 1.1.0
    // although the store says 7.0. Both switches are stored as the opposite of their built-in
    // values, so each check can tell the two sources apart.
    void storeChangesSwitchesButNotBrandTexts()
    {
        const ConfiguredStore setup({{QStringLiteral("brand/appVersion"), QStringLiteral("7.0")},
                                     {QStringLiteral("feature/encryption"), false},
                                     {QStringLiteral("feature/status"), true}});
        const AppLocations &loc = *setup.locations;
        QCOMPARE(loc.appVersion, QStringLiteral("1.1.0"));
        QVERIFY(!loc.isEncryptionEnabled());
        QVERIFY(loc.isStatusEnabled());
    }

    void buildRevisionIsACommitId()
    {
        const QString rev = BuildInfo::revision();
        QVERIFY2(QRegularExpression("^[0-9a-f]{40}$").match(rev).hasMatch(), qPrintable(rev));
        // The blank in "[ 0-9]" is needed because a one-digit day is padded with a blank, not a
        // zero.
        QVERIFY(QRegularExpression("^[A-Z][a-z]{2} [ 0-9]\\d \\d{4}$").match(BuildInfo::date()).hasMatch());
        QVERIFY(QRegularExpression("^\\d{2}:\\d{2}:\\d{2}$").match(BuildInfo::time()).hasMatch());
    }

    // The 20 ms timer can fire only if events are handled during the 150 ms wait. The elapsed time
    // shows that handling them doesn't end the wait early.
    void waitKeepsEventLoopRunning()
    {
        bool fired = false;
        QTimer::singleShot(20, this, [&fired] { fired = true; });
        QElapsedTimer t;
        t.start();
        waitProcessingEvents(150);
        QVERIFY(fired);
        QVERIFY(t.elapsed() >= 150);
        // A wait of nothing returns without handling the pending timer.
        bool late = false;
        // A zero timer is due at once, so handling events even a single time would set the flag.
        // Both 0 and a negative time must therefore return without touching the event loop.
        QTimer::singleShot(0, this, [&late] { late = true; });
        waitProcessingEvents(0);
        waitProcessingEvents(-5);
        QVERIFY(!late);
    }
};

CORVANE_TEST_MAIN(TestAppLocations)
#include "tst_applocations.moc"
