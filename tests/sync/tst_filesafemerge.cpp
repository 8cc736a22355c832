/*
 * Checks how a list of safes received from the service is merged into the local database, and what
 * the merge does to the settings that use those safes. Each test gets a new fixture, user and set
 * of DAOs. Most tests merge one list as the starting point, then a changed one, and compare both
 * the result handed to the callback and the rows read back through the DAOs.
 */
#include "TestMain.h"

#include "../database/DatabaseFixture.h"

#include "LogCapture.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "database/FileObjectDao.h"
#include "database/FileSafeDao.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/SyncSettingsDao.h"
#include "database/UserDao.h"

#include <QtTest>

namespace {

// Lets SyncSettingsDao be built without a real key store: saved keys are dropped and each load
// gives an empty array. No test here looks at keys.
class NoKeys : public ISyncSettingKeyStore
{
public:
    QByteArray loadSyncSettingKey(int) override { return QByteArray(); }
    void saveSyncSettingKey(int, const QByteArray &) override {}
};

// With the defaults, two calls with the same id give equal safes, so a later merge differs just in
// what a test changes on purpose.
FilesafeTO_v2 safe(const char *id, const char *type = "TEAMSAFE", const char *root = "root-1")
{
    FilesafeTO_v2 s;
    s.safeId = QString::fromLatin1(id);
    s.safeType = QString::fromLatin1(type);
    s.safeName = QStringLiteral("Safe ") + s.safeId;
    s.access = QStringLiteral("rcud");
    s.rootFolderId = QString::fromLatin1(root);
    s.lastEvent = QStringLiteral("7");
    s.expiryDate = QStringLiteral("2099-01-01 00:00:00");
    return s;
}

// Wraps the list as a successful answer; the failure test builds its Result from an error code
// instead.
Result<FilesafesTO_v2> answer(const QList<FilesafeTO_v2> &safes)
{
    FilesafesTO_v2 to;
    to.safes = safes;
    return Result<FilesafesTO_v2>(to);
}

// Keeps order and duplicates, so comparing the ids also checks both.
QStringList ids(const QList<FilesafeTO_v2> &list)
{
    QStringList out;
    for (const FilesafeTO_v2 &s : list)
        out << s.safeId;
    return out;
}

} // namespace

class TestFileSafeMerge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstAndSecondRefresh();
    void inboxesFollowTheSwitch();
    void vanishedSafeInUse();
    void rootFolderIdIsFilledIn_data();
    void rootFolderIdIsFilledIn();
    void failedRefreshChangesNothing();
    void duplicateIdsAreKept();

private:
    FileSafes merge(const QList<FilesafeTO_v2> &safes);
    int addSetting(const char *safeId, const char *remoteDir, const char *rootId);

    DatabaseFixture *fixture = nullptr;
    // Both DAOs are given the address of this member, so it has to outlive them.
    TestUser user;
    ConfigurationManager *config = nullptr;
    AppLocations *locations = nullptr;
    FileSafeDao *dao = nullptr;
    SyncSettingsDao *settings = nullptr;
    QTemporaryDir *folder = nullptr;
};

// Runs before each test. The order matters: the database must be open before the user is created
// in it, and the user's id is set before the DAOs receive the pointer.
void TestFileSafeMerge::init()
{
    fixture = new DatabaseFixture;
    R9Database *db = fixture->open();
    user.id = UserDao(db).loadOrCreateUser(QStringLiteral("alice"), QStringLiteral("TEST")).id();
    config = new ConfigurationManager;
    locations = new AppLocations(config);
    dao = new FileSafeDao(db, locations, nullptr, &user);
    settings = new SyncSettingsDao(std::make_shared<NoKeys>(), db, &user);
    folder = new QTemporaryDir;
}

// Users go before what they use: the DAOs first, then the locations that were given the config,
// and last the fixture, which owns the database.
void TestFileSafeMerge::cleanup()
{
    delete settings;
    delete dao;
    delete locations;
    delete config;
    delete folder;
    delete fixture;
}

FileSafes TestFileSafeMerge::merge(const QList<FilesafeTO_v2> &safes)
{
    FileSafes out;
    // The callback writes to a local by reference, so this relies on syncFileSafes calling it
    // before returning. It takes the value without looking at the error code, so it suits
    // successful answers only.
    dao->syncFileSafes(answer(safes), [&out](const Result<FileSafes> &r) { out = r.value(); });
    return out;
}

// Returns the id that add() put into the setting, or 0 if it failed. The local folder is made of
// safe id and remote folder, such as "A/sub" below the temporary folder, so different pairs do not
// share one.
int TestFileSafeMerge::addSetting(const char *safeId, const char *remoteDir, const char *rootId)
{
    SyncSetting s;
    s.setSafeId(QString::fromLatin1(safeId));
    s.setRemoteDir(QString::fromLatin1(remoteDir));
    s.setLocalDir(folder->path() + QLatin1Char('/') + QString::fromLatin1(safeId) + QString::fromLatin1(remoteDir));
    s.setRootFolderId(QString::fromLatin1(rootId));
    return settings->add(s) ? s.id() : 0;
}

void TestFileSafeMerge::firstAndSecondRefresh()
{
    const FileSafes first = merge({safe("A"), safe("B")});
    QCOMPARE(ids(first.safes), QStringList({"A", "B"}));
    QCOMPARE(ids(first.added), QStringList({"A", "B"}));
    QVERIFY(first.removed.isEmpty());
    QCOMPARE(ids(dao->getList()), QStringList({"A", "B"}));

    LogCapture log;
    // Same id with new content: the stored row is updated, and the safe counts as neither added
    // nor removed.
    FilesafeTO_v2 renamed = safe("B");
    renamed.safeName = QStringLiteral("Renamed");
    renamed.lastEvent = QStringLiteral("8");
    const FileSafes second = merge({safe("A"), renamed});
    QVERIFY(second.added.isEmpty());
    QVERIFY(second.removed.isEmpty());
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral(
                                        "FileSafeDao::syncFileSafes: Received filesafe list (2 rows, 0 new, 0 removed, 0 ignored)")));
    QCOMPARE(dao->get(QStringLiteral("B")).safeName, QStringLiteral("Renamed"));
    QCOMPARE(dao->get(QStringLiteral("B")).lastEvent, QStringLiteral("8"));
    QCOMPARE(dao->getList().size(), 2);
    // An unknown id gives a safe with an empty safeId; other tests use this to ask whether a row
    // exists.
    QVERIFY(dao->get(QStringLiteral("nope")).safeId.isEmpty());
}

void TestFileSafeMerge::inboxesFollowTheSwitch()
{
    config->setBool(QStringLiteral("feature/inbox"), true);
    merge({safe("A"), safe("IN", "INBOX")});
    QCOMPARE(dao->getList().size(), 2);

    config->setBool(QStringLiteral("feature/inbox"), false);
    LogCapture log;
    // The same answer as before, now with the switch off. The inbox is ignored, and because it was
    // stored earlier it also counts as removed: 1 row, 1 removed, 1 ignored.
    const FileSafes r = merge({safe("A"), safe("IN", "INBOX")});
    QCOMPARE(ids(r.safes), QStringList({"A"}));
    QCOMPARE(ids(r.removed), QStringList({"IN"}));
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral(
                                        "FileSafeDao::syncFileSafes: Received filesafe list (1 rows, 0 new, 1 removed, 1 ignored)")));
    QCOMPARE(ids(dao->getList()), QStringList({"A"}));
}

void TestFileSafeMerge::vanishedSafeInUse()
{
    merge({safe("A"), safe("B")});
    const int id = addSetting("B", "/", "root-1");
    QVERIFY(id > 0);
    // A second setting of the same safe, over a folder of its own.
    SyncSetting second;
    second.setSafeId(QStringLiteral("B"));
    second.setRemoteDir(QStringLiteral("/sub"));
    second.setLocalDir(folder->path() + QStringLiteral("/second"));
    QVERIFY(settings->add(second));
    // Each setting gets a recorded object first; otherwise the empty lists checked after the merge
    // would prove nothing.
    FileObjectDao objects(fixture->db.get());
    for (int setting : {id, second.id()})
        objects.store(FileObject(QStringLiteral("o"), QStringLiteral("x.txt"), 1, QDateTime(), QDateTime(), QString(),
                                 QStringLiteral("f"), QString()),
                      setting);

    const FileSafes r = merge({safe("A")});
    // Reported as removed even though its row stays in the database while settings refer to it.
    QCOMPARE(ids(r.removed), QStringList({"B"}));
    // Every setting of the vanished safe loses its recorded state.
    for (int setting : {id, second.id()}) {
        QCOMPARE(int(settings->get(setting).remoteState()), int(SyncSetting::REMOTE_MISSING));
        QVERIFY(objects.getList(setting).isEmpty());
    }
    // Removing one of the two settings is not enough to release the safe, since the other still
    // uses it.
    QVERIFY(settings->remove(settings->get(second.id())));
    QVERIFY(!dao->get(QStringLiteral("B")).safeId.isEmpty()); // kept while a setting uses it

    QVERIFY(settings->remove(settings->get(id)));
    // With no setting left, the row of B is gone after the next merge that lacks it.
    merge({safe("A")});
    QVERIFY(dao->get(QStringLiteral("B")).safeId.isEmpty());
}

void TestFileSafeMerge::rootFolderIdIsFilledIn_data()
{
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QString>("rootId");
    QTest::addColumn<QString>("expected");
    // The id "0" on a setting of the root folder is replaced by the root id of the safe.
    QTest::newRow("root without id") << "/" << "0" << "root-2";
    // An id that is already there is kept, even if the safe now names another.
    QTest::newRow("root with id") << "/" << "old" << "old";
    // A sub-folder keeps its "0", because the root id of the safe would point to a different
    // folder.
    QTest::newRow("sub-folder") << "/sub" << "0" << "0";
}

void TestFileSafeMerge::rootFolderIdIsFilledIn()
{
    QFETCH(QString, remoteDir);
    QFETCH(QString, rootId);
    QFETCH(QString, expected);
    merge({safe("A")});
    // The temporary byte arrays live until the end of this statement, so the pointers stay valid
    // during the call.
    const int id = addSetting("A", remoteDir.toLatin1().constData(), rootId.toLatin1().constData());
    QVERIFY(id > 0);
    // The safe was stored with root-1, so finding root-2 in the setting shows that the id came
    // from this second merge.
    merge({safe("A", "TEAMSAFE", "root-2")});
    QCOMPARE(settings->get(id).rootFolderId(), expected);
}

// A failure must not be taken for an empty list, which would remove A. Code and message reach the
// callback unchanged and the stored safes stay.
void TestFileSafeMerge::failedRefreshChangesNothing()
{
    merge({safe("A")});
    Result<FileSafes> got;
    // Tells a callback that never ran from one that delivered a result.
    bool called = false;
    dao->syncFileSafes(Result<FilesafesTO_v2>(EC_STATUS_10910, QStringLiteral("no module")),
                       [&](const Result<FileSafes> &r) {
                           got = r;
                           called = true;
                       });
    QVERIFY(called);
    QCOMPARE(int(got.errorCode()), int(EC_STATUS_10910));
    QCOMPARE(got.errorMessage(), QStringLiteral("no module"));
    QCOMPARE(ids(dao->getList()), QStringList({"A"}));
}

// Ids are not made unique within one answer: both entries count as new and both are stored.
void TestFileSafeMerge::duplicateIdsAreKept()
{
    const FileSafes r = merge({safe("A"), safe("A")});
    QCOMPARE(ids(r.added), QStringList({"A", "A"}));
    QCOMPARE(dao->getList().size(), 2);
}

CORVANE_TEST_MAIN(TestFileSafeMerge)
#include "tst_filesafemerge.moc"
