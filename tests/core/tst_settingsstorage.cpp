// Window and view state kept per object, in memory or in the settings store.

#include "TestMain.h"
#include "TestSettingsStore.h"

#include "core/ServerInfo.h"
#include "core/SettingsStorage.h"

#include <QtTest>

namespace {

// A view whose class name and object name form the group.
class StateOwner : public QObject
{
    Q_OBJECT
public:
    // Q_OBJECT above is needed for the group names: without it the meta-object would report the
    // class as QObject, and the groups would not start with "StateOwner:".
    explicit StateOwner(const QString &name) { setObjectName(name); }
};

} // namespace

// Follows state between memory and the settings store. Flag 0 keeps a group in the SettingsStorage
// object, Persistent lets it outlive that object, RestoreOnce allows a single read, and PerUser
// ties it to the pair given to setUser(). A restart is played by destroying the storage and its
// settings, then opening the same store again.
class TestSettingsStorage : public QObject
{
    Q_OBJECT

private slots:
    // Restored after one or two reads, in this run and after a restart.
    void restore_data()
    {
        QTest::addColumn<int>("flags");
        // secondRead tells whether a second restore() in the same run still finds the values;
        // afterRestart, whether a new storage does.
        QTest::addColumn<bool>("secondRead");
        QTest::addColumn<bool>("afterRestart");
        QTest::newRow("memory") << 0 << true << false;
        QTest::newRow("memory, once") << int(Storage::RestoreOnce) << false << false;
        QTest::newRow("persistent") << int(Storage::Persistent) << true << true;
        // The one read also uses up the copy in the settings store, so nothing is left after a
        // restart.
        QTest::newRow("persistent, once") << int(Storage::Persistent | Storage::RestoreOnce) << false << false;
    }

    void restore()
    {
        QFETCH(int, flags);
        QFETCH(bool, secondRead);
        QFETCH(bool, afterRestart);
        TestSettingsStore store;
        StateOwner owner("list");
        const QVariantMap values{{"width", 320}, {"sort", "name"}};
        {
            // Declared before the storage, which holds a plain pointer to it, so that it is
            // destroyed after the storage.
            auto settings = store.open();
            SettingsStorage storage(settings.get());
            storage.store(&owner, values, flags);
            QCOMPARE(storage.restore(&owner), values);
            // The first restore() above has already used up a RestoreOnce group, so this one comes
            // back empty.
            QCOMPARE(storage.restore(&owner).isEmpty(), !secondRead);
        }
        auto settings = store.open();
        SettingsStorage restarted(settings.get());
        QCOMPARE(restarted.restore(&owner).isEmpty(), !afterRestart);
    }

    // Without flags from this run, a persistent group written as "once"
    // earlier is returned and kept.
    void flagsDoNotSurviveARestart()
    {
        TestSettingsStore store;
        StateOwner owner("list");
        {
            auto settings = store.open();
            SettingsStorage storage(settings.get());
            storage.store(&owner, {{"a", 1}}, Storage::Persistent | Storage::RestoreOnce | Storage::PerUser);
        }
        auto settings = store.open();
        SettingsStorage storage(settings.get());
        // The new storage has stored nothing itself, so it knows no flags for the group:
        // discardAll() leaves it alone although it was written with PerUser.
        storage.discardAll();
        QCOMPARE(storage.restore(&owner), QVariantMap({{"a", 1}}));
        // The second read gives the same values, as RestoreOnce was forgotten with the first
        // storage.
        QCOMPARE(storage.restore(&owner), QVariantMap({{"a", 1}}));
    }

    void fewerKeysKeepTheOthers()
    {
        TestSettingsStore store;
        auto settings = store.open();
        SettingsStorage storage(settings.get());
        StateOwner owner("list");
        storage.store(&owner, {{"a", 1}, {"b", 2}}, Storage::Persistent);
        // Storing merges key by key: "a" goes from 1 to 3, while "b", not mentioned here, keeps
        // its 2.
        storage.store(&owner, {{"a", 3}}, Storage::Persistent);
        QCOMPARE(storage.restore(&owner), QVariantMap({{"a", 3}, {"b", 2}}));
        // The full key is "state/", then class name, colon and object name, then the value's own
        // key. Changing this form would orphan state already on disk.
        QCOMPARE(settings->value("state/StateOwner:list/b").toInt(), 2);
    }

    void memoryWinsUntilDiscarded()
    {
        TestSettingsStore store;
        auto settings = store.open();
        SettingsStorage storage(settings.get());
        StateOwner owner("list");
        // Both calls use the same owner and so the same group, one copy in memory and one in the
        // store.
        storage.store(&owner, {{"a", "memory"}}, 0);
        storage.store(&owner, {{"a", "disk"}}, Storage::Persistent);
        // The copy in memory is preferred even though the persistent one was written later.
        QCOMPARE(storage.restore(&owner).value("a").toString(), QStringLiteral("memory"));
        // Drops the copy in memory and uncovers the persistent one, which stays.
        storage.discard(&owner);
        QCOMPARE(storage.restore(&owner).value("a").toString(), QStringLiteral("disk"));
    }

    void unnamedObjectsShareAGroup()
    {
        TestSettingsStore store;
        auto settings = store.open();
        SettingsStorage storage(settings.get());
        // With empty object names, both objects map to the group "StateOwner:".
        StateOwner first(""), second("");
        QCOMPARE(SettingsStorage::groupName(&first), QStringLiteral("StateOwner:"));
        storage.store(&first, {{"a", 1}}, 0);
        storage.store(&second, {{"a", 2}}, 0);
        // Reading through the first object gives what the second stored. Objects that need state
        // of their own must have a name.
        QCOMPARE(storage.restore(&first).value("a").toInt(), 2);
    }

    // Another account or server entry drops per-user state; the same pair keeps it.
    void setUser_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("sameServer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same account, same server") << "alice" << true << true;
        QTest::newRow("other account") << "bob" << true << false;
        // The account alone does not identify the user: "alice" on another server entry counts as
        // someone else.
        QTest::newRow("other server entry") << "alice" << false << false;
    }

    void setUser()
    {
        QFETCH(QString, account);
        QFETCH(bool, sameServer);
        QFETCH(bool, kept);
        TestSettingsStore store;
        auto settings = store.open();
        SettingsStorage storage(settings.get());
        ServerInfo one("A", "g", "One", "https://one", true);
        ServerInfo two("B", "g", "Two", "https://two", true);
        StateOwner perUser("user"), shared("shared");
        // The pair is set before anything is stored, so the per-user group below belongs to
        // "alice" on the first server.
        storage.setUser(&one, "alice");
        storage.store(&perUser, {{"a", 1}}, Storage::Persistent | Storage::PerUser);
        storage.store(&shared, {{"a", 1}}, Storage::Persistent);
        // Setting the same pair again must not clear anything; a change in either half drops
        // per-user groups, persistent ones included.
        storage.setUser(sameServer ? &one : &two, account);
        QCOMPARE(!storage.restore(&perUser).isEmpty(), kept);
        // Stored without PerUser, so it outlives every change of user.
        QVERIFY(!storage.restore(&shared).isEmpty());
    }
};

CORVANE_TEST_MAIN(TestSettingsStorage)
#include "tst_settingsstorage.moc"
