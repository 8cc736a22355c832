/*
 * Exercises SyncSettingsDao with a real database and an in-memory key store that can be told to
 * fail. Store sets up two users with their file safes, and its add method writes a setting through
 * the DAO and hands back the object with its new id. The tests then read settings back, compare
 * lists for different users, and watch the DAO's signals to see that they come just with a real
 * change. Encryption keys are kept in the key store under the setting id, apart from the row in
 * sync_setting, so tests of encrypted settings check both places.
 */
#include "DatabaseFixture.h"
#include "FailingRandom.h"
#include "LogCapture.h"
#include "MemorySyncSettingKeyStore.h"
#include "TestMain.h"

#include "database/ISyncSettingKeyStore.h"
#include "database/SyncSettingsDao.h"

#include <QSignalSpy>

#include <stdexcept>

namespace {


// Two users with one file safe each; anna (id 1) is logged in.
struct Store
{
    // The database has to be opened before the first insert, because the static run helper takes
    // no database handle.
    Store()
    {
        db = fixture.open();
        DatabaseFixture::run(QStringLiteral("INSERT INTO user (id, server_id, account_name) VALUES (1, 'EU', 'anna'), "
                                            "(2, 'EU', 'bert')"));
        // Safe S1 exists for both users under different names, so a lookup by safe_id alone would
        // mix them up. The expiry dates cover a plain time, a time with an offset and an empty
        // text.
        DatabaseFixture::run(QStringLiteral(
            "INSERT INTO file_safe (id, user_id, safe_id, safe_name, safe_type, access, role_type, expiry_date) "
            "VALUES (10, 1, 'S1', 'Private', 'PRIVATE', 'rcud', 1, '2030-01-02 03:04:05'), "
            "(11, 1, 'S2', 'Team', 'TEAMSAFE', 'r', 4, '2031-01-01 00:00:00+0100'), "
            "(20, 2, 'S1', 'Bert private', 'PRIVATE', 'rcud', 2, '')"));
        user.id = 1;
        user.account = QStringLiteral("anna");
        user.server = QStringLiteral("EU");
        keys = std::make_shared<MemorySyncSettingKeyStore>();
        // The DAO holds on to the address of user, so tests log in as somebody else by changing
        // its fields.
        dao.reset(new SyncSettingsDao(keys, db, &user));
    }

    // The result of the DAO's add is not returned; a caller sees a refusal by isNull() on the
    // setting it gets back.
    SyncSetting add(const QString &safeId, const QString &localDir, int mode = 0, int encryption = 0)
    {
        SyncSetting s;
        s.setSafeId(safeId);
        s.setLocalDir(localDir);
        s.setRemoteDir(QStringLiteral("/"));
        s.setRootFolderId(QStringLiteral("R-") + safeId);
        s.setMode(mode);
        // For a value of 1 this also draws the key, so it must come before the setting is added.
        s.setEncryption(encryption);
        dao->add(s);
        return s;
    }

    DatabaseFixture fixture;
    R9Database *db = nullptr;
    TestUser user;
    std::shared_ptr<MemorySyncSettingKeyStore> keys;
    std::unique_ptr<SyncSettingsDao> dao;
};

} // namespace

class TestSyncSettingsDao : public QObject
{
    Q_OBJECT
private slots:
    void addAndReadBack()
    {
        Store st;
        QSignalSpy added(st.dao.get(), &SyncSettingsDao::settingAdded);
        SyncSetting s;
        s.setSafeId(QStringLiteral("S1"));
        s.setLocalDir(QStringLiteral("/data/Private"));
        s.setRemoteDir(QStringLiteral("/Docs"));
        s.setRootFolderId(QStringLiteral("R7"));
        s.setMode(1);
        s.setRemoteState(SyncSetting::REMOTE_MISSING);
        // The setting is passed by reference and receives its id here, which the checks below
        // depend on.
        QVERIFY(st.dao->add(s));
        QVERIFY(s.id() > 0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).value<SyncSetting>().id(), s.id());

        const SyncSetting loaded = st.dao->get(s.id());
        QCOMPARE(loaded.id(), s.id());
        QCOMPARE(loaded.safeId(), QStringLiteral("S1"));
        // Name, type, role and access were not set above; they come from the file_safe row of the
        // setting's safe.
        QCOMPARE(loaded.safeName(), QStringLiteral("Private"));
        QCOMPARE(loaded.safeType(), QStringLiteral("PRIVATE"));
        // The local folder gains a closing slash when it is stored, while the remote folder stays
        // as given.
        QCOMPARE(loaded.localDir(), QStringLiteral("/data/Private/"));
        QCOMPARE(loaded.remoteDir(), QStringLiteral("/Docs"));
        QCOMPARE(loaded.rootFolderId(), QStringLiteral("R7"));
        QCOMPARE(loaded.mode(), 1);
        QCOMPARE(loaded.remoteState(), SyncSetting::REMOTE_MISSING);
        QCOMPARE(loaded.roleTypeText(), QStringLiteral("Administrator"));
        QCOMPARE(loaded.access(), QStringLiteral("rcud"));
        // The expected value is in local time, so an expiry text without offset must be read as
        // local time too.
        QCOMPARE(loaded.expiryDate(), QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
        // A setting that was never synced has a null time and an empty event, not the epoch or the
        // time it was added.
        QVERIFY(loaded.lastSync().isNull());
        QVERIFY(loaded.syncedLastEvent().isEmpty());
        QVERIFY(!loaded.isEncrypted());
        QVERIFY(loaded.serverId().isEmpty() && loaded.accountName().isEmpty());

        // An unknown id gives a null setting.
        QVERIFY(st.dao->get(9999).isNull());
    }

    void localDirGetsOneClosingSlash_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "/data/A" << "/data/A/";
        QTest::newRow("with slash") << "/data/A/" << "/data/A/";
        // A quote would end an SQL string and a percent sign is a LIKE wildcard; both must come
        // back unchanged.
        QTest::newRow("quote and percent") << "/data/it's 100%" << "/data/it's 100%/";
    }

    void localDirGetsOneClosingSlash()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        Store st;
        const SyncSetting s = st.add(QStringLiteral("S1"), given);
        QCOMPARE(st.dao->get(s.id()).localDir(), stored);
    }

    void listsSelectUserAndMode()
    {
        Store st;
        st.add(QStringLiteral("S2"), QStringLiteral("/a"), 0);
        st.add(QStringLiteral("S1"), QStringLiteral("/b"), 1);
        // Id and account name change together so that the new setting fully belongs to bert.
        st.user.id = 2;
        st.user.account = QStringLiteral("bert");
        const SyncSetting berts = st.add(QStringLiteral("S1"), QStringLiteral("/c"), 0);
        st.user.id = 1;
        st.user.account = QStringLiteral("anna");

        auto dirs = [](const QList<SyncSetting> &list) {
            QStringList result;
            for (const SyncSetting &s : list)
                result << s.localDir();
            return result;
        };
        // Ordered by safe name.
        QCOMPARE(dirs(st.dao->getList()), (QStringList{QStringLiteral("/b/"), QStringLiteral("/a/")}));
        // Only mode 0 counts as automatic here: "/b/" was added with mode 1 and drops out.
        QCOMPARE(dirs(st.dao->getAutoSyncList()), QStringList{QStringLiteral("/a/")});
        // The names sort as "Bert private", "Private", "Team", which gives c, b, a.
        QCOMPARE(dirs(st.dao->getListOfAllUsers()),
                 (QStringList{QStringLiteral("/c/"), QStringLiteral("/b/"), QStringLiteral("/a/")}));

        // One setting by id, whoever it belongs to.
        QCOMPARE(st.dao->get(berts.id()).safeName(), QStringLiteral("Bert private"));

        // The same user id with another server is another user.
        st.user.server = QStringLiteral("US");
        // Id 1 and account anna still match here, so the server alone empties the list.
        QVERIFY(st.dao->getList().isEmpty());
        // Before login.
        st.user.id = 0;
        st.user.account.clear();
        st.user.server.clear();
        QVERIFY(st.dao->getList().isEmpty());
    }

    void overlappingFolders_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("overlaps");
        QTest::newRow("subfolder") << "/data/Work" << "/data/Work/sub/" << true;
        QTest::newRow("parent") << "/data/Work" << "/data/" << true;
        QTest::newRow("itself") << "/data/Work" << "/data/Work/" << true;
        // The stored folder ends in a slash, and "/data/Work/" is no prefix of "/data/Workshop/".
        QTest::newRow("sibling") << "/data/Work" << "/data/Workshop/" << false;
        // The candidate is compared as plain text: "/data/Work/" starts with "/data/Wor", so it
        // counts as an overlap. A caller that means a whole folder has to pass the closing slash.
        QTest::newRow("name prefix without slash") << "/data/Work" << "/data/Wor" << true;
        QTest::newRow("unrelated") << "/data/Work" << "/other/" << false;
        // With wildcards left active, "/data/100%" would match "/data/100x/" and "a_b" would match
        // "axb", so unrelated folders would be reported.
        QTest::newRow("percent is literal") << "/data/100%" << "/data/100x/" << false;
        QTest::newRow("underscore is literal") << "/data/a_b" << "/data/axb/" << false;
        QTest::newRow("wildcards inside") << "/data/a_b" << "/data/a_b/c/" << true;
        // The other direction: here the wildcard is in the candidate, which must not match the
        // stored "/data/Work/".
        QTest::newRow("candidate wildcards") << "/data/Work" << "/data/W%/" << false;
        QTest::newRow("quote") << "/data/it's" << "/data/it's/x/" << true;
        QTest::newRow("sql text") << "/data/Work" << "/x' OR '1'='1" << false;
    }

    void overlappingFolders()
    {
        QFETCH(QString, stored);
        QFETCH(QString, candidate);
        QFETCH(bool, overlaps);
        Store st;
        st.add(QStringLiteral("S1"), stored);
        QCOMPARE(st.dao->getOverlappingList(candidate).size(), overlaps ? 1 : 0);
    }

    // Whatever the view checked: a second setting over the same folder, or
    // one nested in another, is refused by whole path parts.
    void addRefusesOverlappingFolders_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same folder") << "/data/Work" << false;
        QTest::newRow("same with slash") << "/data/Work/" << false;
        QTest::newRow("inside") << "/data/Work/sub" << false;
        QTest::newRow("containing") << "/data" << false;
        // The root contains every folder, so no second setting can be added there.
        QTest::newRow("root") << "/" << false;
        // The path is resolved before it is compared: "/data/x/../Work/sub" is "/data/Work/sub",
        // which lies inside the first folder.
        QTest::newRow("dot parts") << "/data/x/../Work/sub" << false;
        // Unlike getOverlappingList with the same text, add accepts this one, because "Wor" and
        // "Work" are different path parts.
        QTest::newRow("name prefix") << "/data/Wor" << true;
        QTest::newRow("sibling") << "/data/Workshop" << true;
    }

    void addRefusesOverlappingFolders()
    {
        QFETCH(QString, candidate);
        QFETCH(bool, accepted);
        Store st;
        QVERIFY(!st.add(QStringLiteral("S1"), QStringLiteral("/data/Work")).isNull());
        // Created after the first add, so that it counts the candidate's signal alone.
        QSignalSpy added(st.dao.get(), &SyncSettingsDao::settingAdded);
        st.user.id = 2; // also against another user's folder
        const SyncSetting s = st.add(QStringLiteral("S1"), candidate);
        // A refusal must show in three places: the setting stays null, no signal is sent and the
        // table keeps its one row.
        QCOMPARE(!s.isNull(), accepted);
        QCOMPARE(added.count(), accepted ? 1 : 0);
        QCOMPARE(st.dao->getListOfAllUsers().size(), accepted ? 2 : 1);
    }

    void overlapCoversEveryUser()
    {
        Store st;
        st.user.id = 2;
        st.add(QStringLiteral("S1"), QStringLiteral("/data/bert"));
        st.user.id = 1;
        // Anna asks, but the folder found is bert's. Local folders are shared by all users of the
        // database, so the check may not stop at the current user.
        QCOMPARE(st.dao->getOverlappingList(QStringLiteral("/data/")).size(), 1);
    }

    void encryptedSettingKeepsItsKey()
    {
        Store st;
        QSignalSpy added(st.dao.get(), &SyncSettingsDao::settingAdded);
        const SyncSetting s = st.add(QStringLiteral("S1"), QStringLiteral("/enc"), 0, 1);
        // The key has 16 bytes, and the same bytes must be in the caller's object, the key store,
        // the signal's copy and a freshly loaded setting.
        QCOMPARE(s.encryptionKey().size(), 16);
        QCOMPARE(st.keys->keys.value(s.id()), s.encryptionKey());
        QCOMPARE(added.at(0).at(0).value<SyncSetting>().encryptionKey(), s.encryptionKey());
        QCOMPARE(st.dao->get(s.id()).encryptionKey(), s.encryptionKey());
        QCOMPARE(st.dao->get(s.id()).encryption(), 1);

        // A key that cannot be read back leaves the setting without key.
        LogCapture log;
        // From here loading a key fails, while the row itself can still be read. The setting is
        // returned with its id but with an empty key, and one critical message is logged.
        st.keys->failLoad = true;
        const SyncSetting withoutKey = st.dao->get(s.id());
        QCOMPARE(withoutKey.id(), s.id());
        QVERIFY(withoutKey.encryptionKey().isEmpty());
        QCOMPARE(log.texts(QtCriticalMsg).size(), 1);
        QVERIFY(log.texts(QtCriticalMsg).first().startsWith(
            QStringLiteral("SyncSettingsDao::buildFromCursor: unable to get encryption key for safe Private (S1): ")));
        // The key itself never reaches the log.
        QVERIFY(!log.texts().join(QLatin1Char('\n')).contains(QString::fromLatin1(s.encryptionKey().toHex())));
    }

    void encryptedSettingWithoutStoredKeyIsNotKept_data()
    {
        QTest::addColumn<bool>("randomFails");
        QTest::addColumn<QString>("why");
        QTest::newRow("key store locked") << false << "keychain locked";
        QTest::newRow("random source failed") << true << "no key";
    }

    void encryptedSettingWithoutStoredKeyIsNotKept()
    {
        QFETCH(bool, randomFails);
        QFETCH(QString, why);
        Store st;
        // Each data row breaks one thing: either the store refuses to save a good key, or no key
        // could be drawn in the first place.
        st.keys->failSave = !randomFails;
        QSignalSpy added(st.dao.get(), &SyncSettingsDao::settingAdded);
        LogCapture log;
        SyncSetting s;
        s.setSafeId(QStringLiteral("S1"));
        s.setLocalDir(QStringLiteral("/enc"));
        if (randomFails) {
            // The block limits the object's lifetime to the call that has to fail.
            FailingRandom failing;
            QVERIFY_EXCEPTION_THROWN(s.setEncryption(1), std::runtime_error);
            // The encryption flag is already set when the exception leaves setEncryption. The
            // object then claims to be encrypted but has no key, and add has to refuse it.
            QVERIFY(s.isEncrypted() && s.encryptionKey().isEmpty());
        } else {
            s.setEncryption(1);
        }
        QVERIFY(!st.dao->add(s));
        // A failed add leaves no id in the caller's object, so it cannot be taken for a stored
        // setting.
        QVERIFY(s.isNull());
        QCOMPARE(added.count(), 0);
        QVERIFY(st.keys->keys.isEmpty());
        QVERIFY(st.dao->getListOfAllUsers().isEmpty());
        // Counts the table directly, because a row left behind without its key could be hidden by
        // the DAO's own lists.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sync_setting")).toInt(), 0);
        // The two spaces after "safe" are right: the safe name is empty, as the caller set only
        // the safe id.
        QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("SyncSettingsDao::add: unable to store encryption key for "
                                                           "safe  (S1): ") + why));

        // A plain setting does not need the key store.
        QVERIFY(!st.add(QStringLiteral("S1"), QStringLiteral("/plain")).isNull());
    }

    void removeDropsKnownObjectsOnce()
    {
        Store st;
        const SyncSetting keep = st.add(QStringLiteral("S1"), QStringLiteral("/keep"));
        // Both settings use safe S1, so removing by safe instead of by setting id would also take
        // "keep" and its object.
        const SyncSetting gone = st.add(QStringLiteral("S1"), QStringLiteral("/gone"));
        // arg replaces every occurrence of the lowest marker, so "a" and "b" both go to gone and
        // "c" to keep.
        QVERIFY(DatabaseFixture::run(QStringLiteral("INSERT INTO fs_object (setting_id, path) VALUES (%1, 'a'), (%1, "
                                                    "'b'), (%2, 'c')").arg(gone.id()).arg(keep.id())));
        QSignalSpy removed(st.dao.get(), &SyncSettingsDao::settingRemoved);
        QVERIFY(st.dao->remove(gone));
        QCOMPARE(removed.count(), 1);
        QVERIFY(st.dao->get(gone.id()).isNull());
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT group_concat(path) FROM fs_object")).toString(),
                 QStringLiteral("c"));

        // Removing it again changes nothing: its new known objects stay.
        QVERIFY(DatabaseFixture::run(QStringLiteral("INSERT INTO fs_object (setting_id, path) VALUES (%1, 'z')")
                                         .arg(gone.id())));
        // With no setting left to delete, remove returns false, sends no signal and does not touch
        // fs_object. The two rows left are "c" and "z".
        QVERIFY(!st.dao->remove(gone));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM fs_object")).toInt(), 2);
    }

    void fieldUpdates()
    {
        Store st;
        const SyncSetting s = st.add(QStringLiteral("S1"), QStringLiteral("/x"));
        // Views connect by the signature text.
        QSignalSpy changed(st.dao.get(), SIGNAL(remoteStateChanged(int,SyncSetting::RemoteState)));
        // A signature text that matches no signal is noticed only at run time and would leave the
        // spy at zero, so the first count below would pass for the wrong reason.
        QVERIFY(changed.isValid());

        st.dao->setRemoteState(s.id(), SyncSetting::REMOTE_OK);
        // REMOTE_OK is no change for this new setting, so no signal is sent; the first real change
        // sends exactly one.
        QCOMPARE(changed.count(), 0);
        st.dao->setRemoteState(s.id(), SyncSetting::REMOTE_MISSING);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), s.id());
        QCOMPARE(changed.at(0).at(1).value<SyncSetting::RemoteState>(), SyncSetting::REMOTE_MISSING);
        QCOMPARE(st.dao->get(s.id()).remoteState(), SyncSetting::REMOTE_MISSING);
        // A stored value of no state is read as missing, never loaded as the enum.
        for (const int stored : {2, -1, 1042}) {
            QVERIFY(DatabaseFixture::run(
                QStringLiteral("UPDATE sync_setting SET remote_state = %1 WHERE id = %2").arg(stored).arg(s.id())));
            QCOMPARE(st.dao->get(s.id()).remoteState(), SyncSetting::REMOTE_MISSING);
        }

        st.dao->setMode(s.id(), 3);
        QCOMPARE(st.dao->get(s.id()).mode(), 3);
        // The quote shows that the text reaches the database as a value and not as part of the
        // statement.
        st.dao->setRootFolderId(s.id(), QStringLiteral("ROOT'9"));
        QCOMPARE(st.dao->get(s.id()).rootFolderId(), QStringLiteral("ROOT'9"));

        // The time is taken before and after the call, so the stored time can be checked without
        // knowing it exactly. One setLastSync call writes both the event and the time.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(st.dao->setLastSync(s.id(), QStringLiteral("E42")));
        const SyncSetting after = st.dao->get(s.id());
        QCOMPARE(after.syncedLastEvent(), QStringLiteral("E42"));
        QVERIFY(after.lastSync().toMSecsSinceEpoch() >= before);
        QVERIFY(after.lastSync().toMSecsSinceEpoch() <= QDateTime::currentMSecsSinceEpoch());
    }
};

CORVANE_TEST_MAIN(TestSyncSettingsDao)
#include "tst_syncsettingsdao.moc"
