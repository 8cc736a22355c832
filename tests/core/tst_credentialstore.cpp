/*
 * Tests the credential store's JSON document, its error reporting and the queueing of overlapping
 * operations without a platform keychain. An in-memory keychain answers each job later from the
 * event loop, and the tests seed or inspect its contents directly, inject errors and count jobs
 * and writes. A new keychain is made before each test, while the stores are short-lived objects on
 * top of it. The overlap tests hook into a read job so that a second operation starts while the
 * first one is still waiting.
 */
#include "CoreTestSetup.h"
#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/CredentialStore.h"
#include "core/KeychainException.h"
#include "core/KeychainWrapper.h"
#include "core/LocalValueCipher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// A credential store in memory whose jobs finish later from the event loop,
// like the platform's, so other code can run while one waits.
class FakeKeychain : public KeychainWrapper
{
public:
    explicit FakeKeychain(AppLocations *locations)
        : KeychainWrapper(locations)
    {
    }

    // Returns at once and reports through the callback later: a queued event starts a timer, and
    // the timer does the work after delayMs. Everything the job needs is captured by value,
    // because the caller's references may be gone by then.
    void startJob(JobType type, const QString &key, const QString &value, JobCallback done) override
    {
        // Counted at the start, so a test can show that an operation was rejected before it asked
        // the keychain for anything.
        ++jobs;
        if (type == JobType::Read && onRead) {
            // Taken out and cleared before it is scheduled, so it fires once even though the hook
            // itself causes further reads. A moved-from std::function has no defined content,
            // hence the explicit null.
            auto hook = std::move(onRead);
            onRead = nullptr;
            QTimer::singleShot(0, hook);
        }
        // Failures are decided when the job starts; the value is taken when
        // it is serviced, at its end.
        const int failure = readError;
        // Like the platform's jobs, the job itself starts from a posted event.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
          // Contents are looked up when the timer fires. A write that finished in the meantime is
          // therefore visible to a read that started before it.
          QTimer::singleShot(delayMs, [this, type, key, value, done, failure] {
            JobResult r;
            if (type == JobType::Read) {
                // An injected error wins over the contents. Otherwise 0 means found and 1 means no
                // such entry, which the wrapper turns into the caller's default; higher numbers
                // are real failures and carry a text.
                r.error = failure ? failure : (values.contains(key) ? 0 : 1);
                r.errorText = r.error > 1 ? QStringLiteral("Read refused") : QString();
                r.data = values.value(key);
            } else if (type == JobType::Write) {
                // Counts attempts: a refused write is included, although it leaves the contents
                // unchanged.
                ++writes;
                r.error = writeError;
                if (writeError)
                    r.errorText = QStringLiteral("Write refused");
                else
                    values.insert(key, value);
            } else {
                // QMap::remove() gives the number of removed entries, so a missing key is reported
                // as error 1.
                r.error = values.remove(key) ? 0 : 1;
            }
            done(r);
          });
        }, Qt::QueuedConnection);
    }

    // The whole keychain, by key. Tests put documents in here directly to simulate what an earlier
    // run left behind.
    QMap<QString, QString> values;
    // Overlap tests raise this so that the job is certainly still pending when the hook's zero
    // timer fires.
    int delayMs = 5;
    // Copied when a read starts, so changing it later affects only reads started afterwards.
    // writeError is looked up when the write ends.
    int readError = 0;
    int writeError = 0;
    int jobs = 0;
    int writes = 0;
    // Runs once, from the event loop, shortly after the next read job has started.
    std::function<void()> onRead;
};

} // namespace

class TestCredentialStore : public QObject
{
    Q_OBJECT

    ConfigurationManager config;
    std::unique_ptr<AppLocations> locations;
    // Shared with the stores made by store(), so the test keeps access to contents and counters
    // after they are gone.
    std::shared_ptr<FakeKeychain> keychain;
    QString key;

    // Makes a new store object on each call. Whatever one operation sees of an earlier one has
    // therefore passed through the keychain.
    CredentialStore store() { return CredentialStore(locations.get(), keychain); }
    // Decodes what is stored now. With nothing stored or text that is no JSON, the result is an
    // empty object.
    QJsonObject document() const
    {
        return QJsonDocument::fromJson(keychain->values.value(key).toUtf8()).object();
    }
    void setDocument(const QByteArray &json) { keychain->values.insert(key, QString::fromUtf8(json)); }

private slots:
    void initTestCase()
    {
        config.setString(QStringLiteral("brand/appNameInternal"), QStringLiteral("credtest"));
        locations = std::make_unique<AppLocations>(&config);
        key = locations->ucListFilePath();
        // The literal key is checked here because the error messages expected in
        // keychainFailuresAreReportedAndWriteNothing contain it.
        QCOMPARE(key, QStringLiteral("credtest.uclist"));
    }
    // Also runs between data rows, so each row starts with an empty keychain and with its counters
    // and injected errors at zero.
    void init() { keychain = std::make_shared<FakeKeychain>(locations.get()); }

    void emptyStore()
    {
        CredentialStore s = store();
        QCOMPARE(s.loadPassword(QStringLiteral("srv"), QStringLiteral("ann")), QString());
        QCOMPARE(s.loadKestrixValue(QStringLiteral("srv"), QStringLiteral("ann")), QString());
        QVERIFY(s.loadSyncSettingKey(3).isEmpty());
        // Loading from an empty keychain must not create a document.
        QCOMPARE(keychain->writes, 0);

        s.savePassword(QStringLiteral("srv"), QStringLiteral("ann"), QStringLiteral("pw"));
        // Fixes the exact text: compact, with the names in the alphabetical order QJsonObject
        // gives them, and without fields or lists that have no content.
        QCOMPARE(keychain->values.value(key),
                 QStringLiteral(R"({"uclist":[{"name":"ann","pw":"%1","server":"srv"}]})")
                     .arg(LocalValueCipher::encrypt(QStringLiteral("pw"))));
    }

    void saveLoadRemove_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("password") << "password" << QStringLiteral("Pässwort 1!");
        QTest::newRow("second factor") << "kestrix" << QStringLiteral("a1b2c3d4e5f6");
        QTest::newRow("drive key") << "drivekey" << QStringLiteral("00ff10203040506070808090a0b0c0d0");
    }
    // One flow for the three kinds of value: save, check the raw document, load, and for the two
    // account values also remove.
    void saveLoadRemove()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        const QString srv = QStringLiteral("eu");
        const QString acc = QStringLiteral("user@example.org");
        if (kind == QLatin1String("password"))
            store().savePassword(srv, acc, value);
        else if (kind == QLatin1String("kestrix"))
            store().saveKestrixValue(srv, acc, value);
        else
            store().saveSyncSettingKey(42, QByteArray::fromHex(value.toLatin1()));

        // A fresh store object sees it: nothing is cached in the object.
        const QString stored = keychain->values.value(key);
        if (kind == QLatin1String("password")) {
            QCOMPARE(store().loadPassword(srv, acc), value);
            QVERIFY(!stored.contains(value));
            store().removePassword(srv, acc);
            QCOMPARE(store().loadPassword(srv, acc), QString());
            // Removing a password leaves the account's entry in the list.
            QCOMPARE(document().value(QStringLiteral("uclist")).toArray().size(), 1);
        } else if (kind == QLatin1String("kestrix")) {
            QCOMPARE(store().loadKestrixValue(srv, acc), value);
            // An account known only by its second value has an entry too; its password reads as
            // empty instead of raising an error.
            QCOMPARE(store().loadPassword(srv, acc), QString());
            QVERIFY(!stored.contains(value));
            store().removeKestrixValue(srv, acc);
            QCOMPARE(store().loadKestrixValue(srv, acc), QString());
            // Here the field itself disappears, while the entry stays until removeAccount() is
            // called.
            QVERIFY(!document().value(QStringLiteral("uclist")).toArray().at(0).toObject().contains(QStringLiteral("kestrix")));
            store().removeAccount(srv, acc);
            QVERIFY(document().value(QStringLiteral("uclist")).toArray().isEmpty());
        } else {
            QCOMPARE(store().loadSyncSettingKey(42).toHex(), value.toLatin1());
            QVERIFY(store().loadSyncSettingKey(43).isEmpty());
            const QJsonObject entry = document().value(QStringLiteral("localKeys")).toArray().at(0).toObject();
            QCOMPARE(entry.value(QStringLiteral("id")).toInt(), 42);
            // The 16 byte key is enciphered as its 32 hex digits. With padding that is 48 bytes,
            // or 96 digits.
            QCOMPARE(entry.value(QStringLiteral("key")).toString().size(), 96);
            // The account list is written even when only a drive key was saved.
            QVERIFY(document().value(QStringLiteral("uclist")).isArray());
        }
    }

    void removeKeepsTheRestOfTheEntry()
    {
        const QString srv = QStringLiteral("s");
        store().removePassword(srv, QStringLiteral("nobody"));
        // Nothing was found to remove, so the document is not written at all.
        QCOMPARE(keychain->writes, 0);
        store().savePassword(srv, QStringLiteral("a"), QStringLiteral("pw"));
        store().saveKestrixValue(srv, QStringLiteral("a"), QStringLiteral("k"));
        // Remembered because the two saves above have written. The three removals for an unknown
        // account must not add to it.
        const int writes = keychain->writes;
        store().removePassword(srv, QStringLiteral("nobody"));
        store().removeKestrixValue(srv, QStringLiteral("nobody"));
        store().removeAccount(srv, QStringLiteral("nobody"));
        QCOMPARE(keychain->writes, writes);

        store().removePassword(srv, QStringLiteral("a"));
        const QJsonObject entry = document().value(QStringLiteral("uclist")).toArray().at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("pw")).toString(), QString());
        QCOMPARE(store().loadKestrixValue(srv, QStringLiteral("a")), QStringLiteral("k"));
    }

    // Empty input is stored without encryption, and the two fields differ: the password stays as
    // an empty string, which a readable entry needs, while the other field is left out.
    void emptyValuesAreNotEnciphered()
    {
        store().savePassword(QStringLiteral("s"), QStringLiteral("a"), QString());
        store().saveKestrixValue(QStringLiteral("s"), QStringLiteral("a"), QString());
        const QJsonObject entry = document().value(QStringLiteral("uclist")).toArray().at(0).toObject();
        QCOMPARE(entry.value(QStringLiteral("pw")), QJsonValue(QString()));
        QVERIFY(!entry.contains(QStringLiteral("kestrix")));
    }

    void entriesAreOrderedAndEqualValuesEqual()
    {
        store().savePassword(QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("same"));
        store().savePassword(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("same"));
        store().savePassword(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("same"));
        const QJsonArray list = document().value(QStringLiteral("uclist")).toArray();
        QStringList order;
        for (const QJsonValue &v : list)
            order << v[QStringLiteral("server")].toString() + v[QStringLiteral("name")].toString();
        // Saved as b/x, a/y, a/X and found sorted by server first and then by name, so the
        // document does not depend on the order of the saves.
        QCOMPARE(order, (QStringList{QStringLiteral("aX"), QStringLiteral("ay"), QStringLiteral("bx")}));
        QCOMPARE(list.at(0)[QStringLiteral("pw")], list.at(2)[QStringLiteral("pw")]);
    }

    // With both names empty the server is reported, which fixes the order of the two checks.
    // loadKestrixValue is the exception: it returns an empty value instead of throwing.
    void idChecks_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("message");
        for (const char *op : {"loadPassword", "savePassword", "removePassword", "saveKestrixValue",
                               "removeKestrixValue", "removeAccount"}) {
            QTest::newRow(QByteArray(op) + " both") << op << "" << "" << "serverId empty";
            QTest::newRow(QByteArray(op) + " account") << op << "s" << "" << "accountName is empty";
        }
        QTest::newRow("loadKestrixValue both") << "loadKestrixValue" << "" << "" << "<no exception>";
        QTest::newRow("loadKestrixValue account") << "loadKestrixValue" << "s" << "" << "<no exception>";
    }
    void idChecks()
    {
        QFETCH(QString, operation);
        QFETCH(QString, server);
        QFETCH(QString, account);
        QFETCH(QString, message);
        CredentialStore s = store();
        // The functions are looked up by the operation name of the data row. They capture the
        // fetched values by reference and are called only while this test runs.
        const QMap<QString, std::function<void()>> ops{
            {QStringLiteral("loadPassword"), [&] { s.loadPassword(server, account); }},
            {QStringLiteral("savePassword"), [&] { s.savePassword(server, account, QStringLiteral("p")); }},
            {QStringLiteral("removePassword"), [&] { s.removePassword(server, account); }},
            {QStringLiteral("loadKestrixValue"), [&] { QCOMPARE(s.loadKestrixValue(server, account), QString()); }},
            {QStringLiteral("saveKestrixValue"), [&] { s.saveKestrixValue(server, account, QStringLiteral("k")); }},
            {QStringLiteral("removeKestrixValue"), [&] { s.removeKestrixValue(server, account); }},
            {QStringLiteral("removeAccount"), [&] { s.removeAccount(server, account); }},
        };
        QCOMPARE(messageOf(ops.value(operation)), message);
        QCOMPARE(keychain->jobs, 0); // checked before the store is touched
    }

    // Each row breaks the document in one place. The messages are compared as beginnings, so a
    // parse error may add details.
    void unreadableDocumentIsNeverReplaced_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("entry without pw") << QByteArray(R"({"uclist":[{"server":"s","name":"a"}]})")
                                          << "Cannot read UCL json object: missing key: 'pw'";
        QTest::newRow("not json") << QByteArray("garbage") << "Cannot read UCL json document parse error";
        QTest::newRow("uclist not an array") << QByteArray(R"({"uclist":{}})")
                                             << "Cannot read UCL json object: key 'uclist': value is not a json array";
        QTest::newRow("key without id") << QByteArray(R"({"uclist":[],"localKeys":[{"key":"ab"}]})")
                                        << "Cannot read UCL json object: missing key: 'id'";
        // The whole document is read before any operation, so a fault among the drive keys stops
        // the password operations as well.
        QTest::newRow("localKeys not an array") << QByteArray(R"({"uclist":[],"localKeys":"junk"})")
                                                << "Cannot read UCL json object: key 'localKeys': value is not a json array";
    }
    void unreadableDocumentIsNeverReplaced()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        setDocument(json);
        CredentialStore s = store();
        // Loads are in the list too: a load that took a broken document for an empty one would
        // report a stored password as missing.
        const QList<std::function<void()>> ops{
            [&] { s.loadPassword(QStringLiteral("s"), QStringLiteral("a")); },
            [&] { s.savePassword(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("p")); },
            [&] { s.removePassword(QStringLiteral("s"), QStringLiteral("a")); },
            [&] { s.loadKestrixValue(QStringLiteral("s"), QStringLiteral("a")); },
            [&] { s.saveKestrixValue(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("k")); },
            [&] { s.removeAccount(QStringLiteral("s"), QStringLiteral("a")); },
            [&] { s.loadSyncSettingKey(1); },
            [&] { s.saveSyncSettingKey(1, QByteArray(16, 'k')); },
        };
        for (const auto &op : ops)
            QVERIFY2(messageOf(op).startsWith(message), qPrintable(messageOf(op)));
        QCOMPARE(keychain->writes, 0);
        // The text must be unchanged to the last character. Replacing it would destroy credentials
        // that might still be recovered.
        QCOMPARE(keychain->values.value(key), QString::fromUtf8(json));
    }

    void keychainFailuresAreReportedAndWriteNothing()
    {
        setDocument(R"({"uclist":[]})");
        keychain->readError = 5;
        try {
            // A save reads the document first. When that read fails it must stop, since writing
            // without the old contents would lose the other entries.
            store().saveSyncSettingKey(1, QByteArray(16, 'k'));
            QFAIL("no exception");
        } catch (const KeychainException &e) {
            QCOMPARE(e.errorCode(), 5);
            // The keychain's own text comes first, followed by the step that failed and the key.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Read refused while reading key credtest.uclist"));
        }
        QCOMPARE(keychain->writes, 0);

        // With the read working again, the next failure occurs at the write.
        keychain->readError = 0;
        keychain->writeError = 7;
        try {
            store().savePassword(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("p"));
            QFAIL("no exception");
        } catch (const KeychainException &e) {
            QCOMPARE(e.errorCode(), 7);
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Write refused while writing key credtest.uclist"));
        }
        QCOMPARE(keychain->values.value(key), QStringLiteral(R"({"uclist":[]})"));
    }

    void undecipherableValueFailsTheLoadOnly()
    {
        // The document is well formed and only the value does not open. Reading the document
        // leaves values enciphered, so the error appears when this password is asked for.
        setDocument(R"({"uclist":[{"server":"s","name":"a","pw":"00112233445566778899aabbccddeeff"}]})");
        QCOMPARE(messageOf([&] { store().loadPassword(QStringLiteral("s"), QStringLiteral("a")); }),
                 QStringLiteral("Unable to decrypt"));
        QCOMPARE(keychain->writes, 0);
    }

    // Unknown fields are no error while reading, but a save builds the document anew from the
    // parts it knows, so they are gone afterwards.
    void unknownKeysDisappearAtTheNextWrite()
    {
        setDocument(R"({"uclist":[],"extra":1})");
        QVERIFY(store().loadSyncSettingKey(1).isEmpty());
        store().saveSyncSettingKey(9, QByteArray(16, '\x01'));
        const QJsonObject doc = document();
        QCOMPARE(doc.value(QStringLiteral("localKeys")).toArray().size(), 1);
        QVERIFY(!doc.contains(QStringLiteral("extra")));
    }

    void duplicateEntriesKeepTheLaterOne()
    {
        const QString first = LocalValueCipher::encrypt(QStringLiteral("first"));
        const QString second = LocalValueCipher::encrypt(QStringLiteral("second"));
        // The two-argument form of arg() fills both lists with the same pair of cipher texts.
        setDocument(QStringLiteral(R"({"uclist":[{"server":"s","name":"a","pw":"%1"},{"server":"s","name":"a","pw":"%2"}],)"
                                   R"("localKeys":[{"id":1,"key":"%1"},{"id":1,"key":"%2"}]})")
                        .arg(first, second)
                        .toUtf8());
        QCOMPARE(store().loadPassword(QStringLiteral("s"), QStringLiteral("a")), QStringLiteral("second"));
        // The drive key is stored as enciphered hex text, and fromHex() skips characters that are
        // no digits. "second" leaves e, c and d, which become the bytes 0e cd, while "first"
        // leaves only f, so the two entries remain distinguishable.
        QCOMPARE(store().loadSyncSettingKey(1), QByteArray::fromHex("second"));
        // Any save writes the cleaned-up lists, so the duplicates vanish from both, not just from
        // the one being changed.
        store().saveKestrixValue(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("k"));
        QCOMPARE(document().value(QStringLiteral("uclist")).toArray().size(), 1);
        QCOMPARE(document().value(QStringLiteral("localKeys")).toArray().size(), 1);
    }

    // An operation started while another waits for its job runs after it, on
    // the document that one wrote.
    void overlappingOperationsBothSurvive_data()
    {
        // The numbers select the cases of the switch in the test below. Rows pair changes to the
        // same list as well as to different lists.
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::newRow("drive key during password save") << 0 << 1;
        QTest::newRow("password during drive key save") << 1 << 0;
        QTest::newRow("second factor during password save") << 0 << 2;
        QTest::newRow("two drive keys") << 1 << 3;
    }
    void overlappingOperationsBothSurvive()
    {
        QFETCH(int, outer);
        QFETCH(int, inner);
        // Leaves the hook ample time to start the inner operation while the outer read is still
        // waiting.
        keychain->delayMs = 30;
        // An account that neither operation touches, to show that existing entries come through
        // both writes.
        setDocument(R"({"uclist":[{"server":"s","name":"old","pw":""}]})");
        const auto op = [this](int which) {
            switch (which) {
            case 0: store().savePassword(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("pw")); break;
            case 1: store().saveSyncSettingKey(7, QByteArray(16, '\x07')); break;
            case 2: store().saveKestrixValue(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("kx")); break;
            case 3: store().saveSyncSettingKey(8, QByteArray(16, '\x08')); break;
            }
        };
        bool innerRan = false;
        QString innerLoad;
        // Runs inside the outer operation's wait. Both calls in it must queue until the outer one
        // has written, otherwise they would work on the document from before its change.
        keychain->onRead = [&] {
            op(inner);
            // A load queued behind both sees the outer change already.
            innerLoad = store().loadPassword(QStringLiteral("s"), QStringLiteral("a"));
            innerRan = true;
        };
        op(outer);
        // The event loop is kept running here in case the inner calls end after the outer one has
        // returned.
        QTRY_VERIFY(innerRan);

        CredentialStore s = store();
        for (int which : {outer, inner}) {
            switch (which) {
            case 0: QCOMPARE(s.loadPassword(QStringLiteral("s"), QStringLiteral("a")), QStringLiteral("pw")); break;
            case 1: QCOMPARE(s.loadSyncSettingKey(7), QByteArray(16, '\x07')); break;
            case 2: QCOMPARE(s.loadKestrixValue(QStringLiteral("s"), QStringLiteral("b")), QStringLiteral("kx")); break;
            case 3: QCOMPARE(s.loadSyncSettingKey(8), QByteArray(16, '\x08')); break;
            }
        }
        // Only operation 0 saves a password for account a. In the row with two drive keys the load
        // therefore finds none.
        QCOMPARE(innerLoad, outer == 0 || inner == 0 ? QStringLiteral("pw") : QString());
        QStringList names;
        for (const QJsonValue &v : document().value(QStringLiteral("uclist")).toArray())
            names << v[QStringLiteral("name")].toString();
        QVERIFY(names.contains(QStringLiteral("old")));
    }

    // A failure must release the queue. If it did not, the inner save would wait forever and the
    // polling below would time out.
    void queuedOperationRunsAfterAFailedOne()
    {
        keychain->delayMs = 20;
        keychain->readError = 5;
        QString innerError = QStringLiteral("<not run>");
        keychain->onRead = [&] {
            keychain->readError = 0; // the outer job already failed with the value it took
            innerError = messageOf([&] { store().saveSyncSettingKey(2, QByteArray(16, '\x02')); });
        };
        // The outer read fails at its end; the queued save reads again itself.
        QVERIFY(messageOf([&] { store().savePassword(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("p")); })
                    .contains(QStringLiteral("while reading key")));
        // Succeeding shows that the queued save made a read of its own and did not take over the
        // outer one's error.
        QTRY_COMPARE(innerError, QStringLiteral("<no exception>"));
        QCOMPARE(store().loadSyncSettingKey(2), QByteArray(16, '\x02'));
        // The failed save has left no trace in the document that the later one wrote.
        QCOMPARE(store().loadPassword(QStringLiteral("s"), QStringLiteral("a")), QString());
    }

    void wrapperCalls()
    {
        // Calls the wrapper's own functions, which reach the fake through its startJob().
        KeychainWrapper &w = *keychain;
        // An empty value is refused before a job starts, as the job count below confirms.
        QCOMPARE(messageOf([&] { w.write(QStringLiteral("k1"), QString()); }),
                 QStringLiteral("Keychain value for key 'k1' is empty"));
        QCOMPARE(keychain->jobs, 0);
        QCOMPARE(w.read(QStringLiteral("missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        // The keychain answers with error 1 here, and for a removal that counts as success.
        w.remove(QStringLiteral("missing"));
        w.write(QStringLiteral("k1"), QStringLiteral("v1"));
        QCOMPARE(w.read(QStringLiteral("k1"), QString()), QStringLiteral("v1"));
        w.remove(QStringLiteral("k1"));
        QCOMPARE(w.read(QStringLiteral("k1"), QStringLiteral("gone")), QStringLiteral("gone"));
    }
};

CORVANE_TEST_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
