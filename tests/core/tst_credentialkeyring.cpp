/*
 * Stores, reads and removes credentials through the real secret store of the desktop session. All
 * tests share one set of locations, whose application name carries the process id, so parallel
 * runs use different entries. Loads go through new CredentialStore objects where the point is that
 * a value really reached the secret store, and cleanupTestCase() deletes the shared document at
 * the end.
 */
#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/KeychainWrapper.h"
#include "core/LocalValueCipher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

// End to end through the platform's secret store (started by the test's
// wrapper in a private session).
class TestCredentialKeyring : public QObject
{
    Q_OBJECT

    ConfigurationManager config;
    // Created in initTestCase() once the application name is set, and declared after the
    // configuration it points to, so it is destroyed first.
    std::unique_ptr<AppLocations> locations;

private slots:
    void initTestCase()
    {
        // Fails instead of skipping, so a run without the wrapper cannot pass unnoticed.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs the keyring wrapper");
        config.setString(QStringLiteral("brand/appNameInternal"),
                         QStringLiteral("corvanetest%1").arg(QCoreApplication::applicationPid()));
        locations = std::make_unique<AppLocations>(&config);
    }

    void cleanupTestCase()
    {
        // initTestCase() may have failed before the locations existed, and this function still
        // runs then.
        if (locations)
            KeychainWrapper(locations.get()).remove(locations->ucListFilePath());
    }

    void wrapperRoundTrip()
    {
        KeychainWrapper keychain(locations.get());
        // A key apart from the credential document, so this test neither sees nor disturbs what
        // the store tests write.
        const QString key = QStringLiteral("probe.%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(keychain.read(key, QStringLiteral("none")), QStringLiteral("none"));
        // The value holds a character outside Latin-1 to show that the text survives the
        // platform's encoding.
        keychain.write(key, QStringLiteral("wert ✓"));
        QCOMPARE(keychain.read(key, QString()), QStringLiteral("wert ✓"));
        keychain.remove(key);
        QCOMPARE(keychain.read(key, QStringLiteral("gone")), QStringLiteral("gone"));
        keychain.remove(key); // a missing value is no error
    }

    void storeRoundTrip()
    {
        const QString srv = QStringLiteral("eu");
        const QString acc = QStringLiteral("anna@example.org");
        {
            // The first store object ends with this block. What the next one loads can only come
            // from the secret store.
            CredentialStore store(locations.get());
            QCOMPARE(store.loadPassword(srv, acc), QString());
            store.savePassword(srv, acc, QStringLiteral("geheim ü"));
            store.saveKestrixValue(srv, acc, QStringLiteral("0badc0de"));
            store.saveSyncSettingKey(5, QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
        }
        CredentialStore again(locations.get());
        QCOMPARE(again.loadPassword(srv, acc), QStringLiteral("geheim ü"));
        QCOMPARE(again.loadKestrixValue(srv, acc), QStringLiteral("0badc0de"));
        QCOMPARE(again.loadSyncSettingKey(5).toHex(), QByteArray("000102030405060708090a0b0c0d0e0f"));

        // What the secret store holds is the document with enciphered values.
        const QString text = KeychainWrapper(locations.get()).read(locations->ucListFilePath(), QString());
        QVERIFY(!text.contains(QStringLiteral("geheim")));
        const QJsonObject entry =
            QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("uclist")).toArray().at(0).toObject();
        // Equal plain texts give equal cipher texts, so the stored field can be compared with a
        // fresh encryption.
        QCOMPARE(entry.value(QStringLiteral("pw")).toString(), LocalValueCipher::encrypt(QStringLiteral("geheim ü")));

        // Removing the password must leave the second value of the same account in place.
        again.removePassword(srv, acc);
        QCOMPARE(again.loadPassword(srv, acc), QString());
        QCOMPARE(again.loadKestrixValue(srv, acc), QStringLiteral("0badc0de"));
    }

    void overlappingOperationsBothSurvive()
    {
        // The second save starts from a timer while the first waits for the store.
        bool innerDone = false;
        // The zero timer can only fire when an event loop runs, which happens inside the save
        // below while it waits for its job.
        QTimer::singleShot(0, [&] {
            CredentialStore(locations.get()).saveSyncSettingKey(11, QByteArray(16, '\x0b'));
            innerDone = true;
        });
        CredentialStore(locations.get()).saveSyncSettingKey(10, QByteArray(16, '\x0a'));
        // The inner save may end later than the outer one, so the loop is kept running until it is
        // done.
        QTRY_VERIFY(innerDone);
        CredentialStore store(locations.get());
        // If both had read the document before either wrote it, the later write would have dropped
        // the other key.
        QCOMPARE(store.loadSyncSettingKey(10), QByteArray(16, '\x0a'));
        QCOMPARE(store.loadSyncSettingKey(11), QByteArray(16, '\x0b'));
    }
};

CORVANE_TEST_MAIN(TestCredentialKeyring)
#include "tst_credentialkeyring.moc"
