/*
 * Runs R9Database::init on new, older, damaged, newer and unopenable files, and checks the schema,
 * the stored version, the signals and the log that result. The columns of a freshly created file,
 * collected once in initTestCase, are the measure for migrated files. Spies and log captures are
 * set up before the call they watch, since init reports while it runs. The static DatabaseFixture
 * helpers and a QSqlQuery made without a connection work on the default connection, so one
 * database is open at a time.
 */
#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "database/DbInfo.h"
#include "database/R9Database.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <limits>

namespace {

// The tables a current file must have, no more and no fewer. A table added to the schema has to be
// added here, otherwise the comparison in newFileGetsSchemaAndIdentity fails.
const QStringList freshTables = {QStringLiteral("db_info"),      QStringLiteral("file_safe"),
                                 QStringLiteral("user"),         QStringLiteral("fs_object"),
                                 QStringLiteral("sync_history"), QStringLiteral("sync_setting"),
                                 QStringLiteral("sync_history_object")};

// The path of a test data file. QFINDTESTDATA returns an empty string when it finds nothing, and
// loading the script then fails the test.
QString fixture(const char *name)
{
    return QFINDTESTDATA(QStringLiteral("fixtures/") + QLatin1String(name));
}

} // namespace

// The expectation of a value that reads as no time.
const qint64 noTime = std::numeric_limits<qint64>::min();

class TestSchema : public QObject
{
    Q_OBJECT
private:
    // Columns of every table of a freshly created file, in order.
    QHash<QString, QStringList> m_freshColumns;

private slots:
    // Qt Test runs this slot once before the others, so the columns are there for every test
    // below.
    void initTestCase()
    {
        DatabaseFixture fresh;
        fresh.open();
        for (const QString &table : freshTables)
            m_freshColumns.insert(table, DatabaseFixture::columns(table));
        // SQLite appends an added column at the end of a table. Migrated and fresh files therefore
        // agree in column order only if the create statement lists newer columns last, as it does
        // with encryption.
        QCOMPARE(m_freshColumns.value(QStringLiteral("sync_setting")).last(), QStringLiteral("encryption"));
    }

    void newFileGetsSchemaAndIdentity()
    {
        LogCapture log;
        // Declared before the database, so it is destroyed after it: the connection and the file
        // outlive the object that uses them.
        DatabaseFixture f;
        R9Database db;
        QSignalSpy incompatible(&db, &R9Database::incompatibleDatabase);
        QSignalSpy failures(&db, &R9Database::sqlQueryFailure);
        QSignalSpy unable(&db, &R9Database::unableToOpenDatabase);
        db.init(f.path(), QStringLiteral("Calvenor Corvane Client"));

        QStringList tables = db.tables();
        std::sort(tables.begin(), tables.end());
        QStringList expected = freshTables;
        std::sort(expected.begin(), expected.end());
        // SQLite makes this table itself as soon as a table uses AUTOINCREMENT; it is not part of
        // the schema.
        tables.removeAll(QStringLiteral("sqlite_sequence"));
        QCOMPARE(tables, expected);
        // tables() does not list indexes, so they are looked up in sqlite_master.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                                        "AND name='sync_history_object_timestamp'")).toInt(), 1);
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                                        "AND name='fs_object_setting_path'")).toInt(), 1);
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM db_info")).toInt(), 1);

        const DbInfo info = db.getDbInfo();
        // An id of 0 marks a DbInfo that was not read from a row.
        QVERIFY(info.id() != 0);
        QCOMPARE(info.dbVersion(), QStringLiteral("1.0.2"));
        // The device id is a lower-case UUID without braces; the device name is the application
        // name given to init, a hyphen and digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(info.deviceId()).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^Calvenor Corvane Client-\\d+$")).match(info.deviceName()).hasMatch());
        // The creation time is kept as text in Qt::TextDate format, so it has to be parsed with
        // the same format.
        QVERIFY(QDateTime::fromString(info.creationTime(), Qt::TextDate).isValid());
        QCOMPARE(db.getDbInfoList().size(), 1);

        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("R9Database::init: DB version is up to date: 1.0.2")));
        QCOMPARE(incompatible.count(), 0);
        QCOMPARE(failures.count(), 0);
        QCOMPARE(unable.count(), 0);

        // A second start keeps the identity.
        db.init(f.path(), QStringLiteral("Calvenor Corvane Client"));
        QCOMPARE(db.getDbInfo().deviceId(), info.deviceId());
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM db_info")).toInt(), 1);
    }

    void oldVersionsReachCurrent_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("damage");
        // How many migrations init has to run. From 0.2.8 the versions are 0.2.9, 1.0.0, 1.0.1 and
        // 1.0.2, which makes 4. A new schema version adds one to each row and needs a script of
        // the version before it.
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("historyRows");
        // The root folder expected for setting 1: "0" in files older than 1.0.1, and the stored R1
        // kept from 1.0.1. Empty means that sync_setting was dropped and recreated without rows,
        // so the checks on its content are skipped.
        QTest::addColumn<QString>("rootFolderId");

        QTest::newRow("0.2.8") << fixture("v0_2_8.sql") << QString() << 4 << 0 << "0";
        QTest::newRow("0.2.9") << fixture("v0_2_9.sql") << QString() << 3 << 0 << "0";
        QTest::newRow("1.0.0") << fixture("v1_0_0.sql") << QString() << 2 << 0 << "0";
        QTest::newRow("1.0.1") << fixture("v1_0_1.sql") << QString() << 1 << 1 << "R1";
        // Tables that are missing are made with today's columns before the
        // steps run; the column additions must not trip over them.
        QTest::newRow("1.0.0 without fs_object") << fixture("v1_0_0.sql") << "DROP TABLE fs_object;" << 2 << 0
                                                 << "0";
        QTest::newRow("1.0.0 without file_safe") << fixture("v1_0_0.sql") << "DROP TABLE file_safe;" << 2 << 0
                                                 << "0";
        QTest::newRow("1.0.1 without sync_setting") << fixture("v1_0_1.sql") << "DROP TABLE sync_setting;" << 1
                                                    << 1 << "";
        QTest::newRow("0.2.9 without sync_queue") << fixture("v0_2_9.sql") << "DROP TABLE sync_queue;" << 3 << 0
                                                  << "0";
        QTest::newRow("0.2.8 without history") << fixture("v0_2_8.sql")
                                               << "DROP TABLE sync_history_object;\nDROP TABLE sync_history;" << 4
                                               << 0 << "0";
    }

    void oldVersionsReachCurrent()
    {
        QFETCH(QString, script);
        QFETCH(QString, damage);
        QFETCH(int, steps);
        QFETCH(int, historyRows);
        QFETCH(QString, rootFolderId);

        DatabaseFixture f;
        QVERIFY(f.loadScript(script));
        // The damage is done after the script and before init, so init meets an old version with
        // tables missing.
        if (!damage.isEmpty())
            QVERIFY(f.loadSql(damage));

        LogCapture log;
        R9Database db;
        QSignalSpy incompatible(&db, &R9Database::incompatibleDatabase);
        db.init(f.path(), QStringLiteral("Calvenor Corvane Client"));

        QCOMPARE(incompatible.count(), 0);
        QCOMPARE(db.getDbInfo().dbVersion(), QStringLiteral("1.0.2"));
        // init logs one such line for each step it completes, so the count shows that no step was
        // skipped or run twice.
        QCOMPARE(log.texts(QtDebugMsg).filter(QStringLiteral("R9Database::init: migrated DB to")).size(), steps);
        QVERIFY(!db.tables().contains(QStringLiteral("sync_queue")));
        // Older files get the lookup index of the known objects too.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                                        "AND name='fs_object_setting_path'")).toInt(), 1);
        // A migrated file must have the same columns in the same order as a new one, whichever
        // version it started from.
        for (const QString &table : freshTables)
            QCOMPARE(DatabaseFixture::columns(table), m_freshColumns.value(table));

        // The identity of the installation survives.
        QCOMPARE(db.getDbInfo().deviceId(), QStringLiteral("0b6c1f7e-3d1a-4c55-9a0e-5f2b8c9d7e61"));
        // The ids 3 and 7 leave a gap on purpose of the check: rows copied without their ids would
        // be numbered 1 and 2. The inner query fixes the order in which group_concat joins them.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT group_concat(id || ':' || account_name) FROM "
                                                        "(SELECT id, account_name FROM user ORDER BY id)")).toString(),
                 QStringLiteral("3:anna,7:bert"));
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sync_history")).toInt(), historyRows);
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sync_history_object")).toInt(),
                 historyRows);
        if (!rootFolderId.isEmpty()) {
            QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sync_setting WHERE encryption = 0"))
                         .toInt(),
                     2);
            QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT root_folder_id FROM sync_setting WHERE id = 1"))
                         .toString(),
                     rootFolderId);
        }
        // New rows still get fresh ids after the user table was rebuilt.
        QVERIFY(DatabaseFixture::run(QStringLiteral("INSERT INTO user (server_id, account_name, last_login) "
                                                    "VALUES ('EU', 'carl', 1)")));
        // The highest copied id is 7, so the new user has to get a larger one.
        QVERIFY(DatabaseFixture::scalar(QStringLiteral("SELECT id FROM user WHERE account_name='carl'")).toInt() > 7);
    }

    void failingStepIsRolledBackAndReported()
    {
        DatabaseFixture f;
        // From 0.2.8 the first step leads to 0.2.9 and the second to 1.0.0, so a failure in the
        // second leaves a step before it that has to survive.
        QVERIFY(f.loadScript(fixture("v0_2_8.sql")));
        // A user table that cannot be copied makes the second step fail.
        QVERIFY(f.loadSql(QStringLiteral("DROP TABLE user;\ncreate table user (id INTEGER PRIMARY KEY, server_id TEXT, "
                                         "account_name TEXT);\ninsert into user values (3, 'EU', 'anna');")));
        LogCapture log;
        R9Database db;
        QSignalSpy incompatible(&db, &R9Database::incompatibleDatabase);
        db.init(f.path(), QStringLiteral("Calvenor Corvane Client"));

        QCOMPARE(incompatible.count(), 1);
        // The signal carries the version the file is at now and the one the program needs. The
        // first is 0.2.9 and not 0.2.8, because the completed step counts.
        QCOMPARE(incompatible.at(0).at(0).toString(), QStringLiteral("0.2.9"));
        QCOMPARE(incompatible.at(0).at(1).toString(), QStringLiteral("1.0.2"));
        // The first step stays committed, nothing of the second remains.
        QCOMPARE(db.getDbInfo().dbVersion(), QStringLiteral("0.2.9"));
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sync_history")).toInt(), 0);
        QVERIFY(db.tables().contains(QStringLiteral("sync_queue")));
        QVERIFY(!DatabaseFixture::columns(QStringLiteral("sync_setting")).contains(QStringLiteral("remote_state")));
        // The table still has the three columns made above, so the attempt to rebuild it was
        // undone as well.
        QCOMPARE(DatabaseFixture::columns(QStringLiteral("user")).size(), 3);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("R9Database::init: DB migration errors: 1")));
        // The version that stuck makes no later step run.
        QCOMPARE(log.texts(QtDebugMsg).filter(QStringLiteral("migrated DB to")).size(), 1);
    }

    void unknownVersionsAreLeftAlone_data()
    {
        // Each change is applied to a file of the current version. A newer version, an unknown
        // text and a missing db_info row are all reported as incompatible, and init neither
        // migrates the file nor writes a new identity.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("version");
        QTest::newRow("newer") << "UPDATE db_info SET db_version = '1.0.3';" << "1.0.3";
        QTest::newRow("unknown text") << "UPDATE db_info SET db_version = 'abc';" << "abc";
        QTest::newRow("no db_info row") << "DELETE FROM db_info;" << "";
    }

    void unknownVersionsAreLeftAlone()
    {
        QFETCH(QString, change);
        QFETCH(QString, version);
        DatabaseFixture f;
        f.open();
        // Closed before the file is edited, so that the next start reads the changed version from
        // the file.
        f.close();
        QVERIFY(f.loadSql(change));

        // The database is made by hand here instead of with open(), because the spy has to be
        // connected before init runs.
        f.db.reset(new R9Database);
        R9Database *db = f.db.get();
        QSignalSpy incompatible(db, &R9Database::incompatibleDatabase);
        db->init(f.path(), QStringLiteral("Calvenor Corvane Client"));
        QCOMPARE(incompatible.count(), 1);
        QCOMPARE(incompatible.at(0).at(0).toString(), version);
        QCOMPARE(incompatible.at(0).at(1).toString(), QStringLiteral("1.0.2"));
        QCOMPARE(DatabaseFixture::columns(QStringLiteral("sync_setting")),
                 m_freshColumns.value(QStringLiteral("sync_setting")));
        // With the row deleted, init must not insert a new one: getDbInfo keeps returning an
        // object with id 0 and empty texts.
        if (version.isEmpty()) {
            const DbInfo info = db->getDbInfo();
            QCOMPARE(info.id(), qint64(0));
            QVERIFY(info.dbVersion().isEmpty() && info.deviceId().isEmpty() && info.deviceName().isEmpty()
                    && info.creationTime().isEmpty());
        } else {
            QCOMPARE(db->getDbInfo().dbVersion(), version);
        }
    }

    void missingTableIsCreatedWithItsIndex()
    {
        DatabaseFixture f;
        f.open();
        f.close();
        // The file is already at the current version, so no migration runs and init itself has to
        // fill the gap. SQLite drops the indexes of a table together with it, so the index must be
        // made again too.
        QVERIFY(f.loadSql(QStringLiteral("DROP TABLE sync_history_object;")));
        f.open();
        QVERIFY(f.db->tables().contains(QStringLiteral("sync_history_object")));
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                                        "AND name='sync_history_object_timestamp'")).toInt(), 1);
    }

    void unopenableFileIsReported()
    {
        QTemporaryDir dir;
        // A regular file takes the place of a folder in the path used below. SQLite cannot create
        // a database beneath it, whatever rights the user running the tests has.
        QFile blocker(dir.path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        DatabaseFixture f; // releases the default connection afterwards
        R9Database db;
        QSignalSpy unable(&db, &R9Database::unableToOpenDatabase);
        QSignalSpy incompatible(&db, &R9Database::incompatibleDatabase);
        db.init(blocker.fileName() + QStringLiteral("/test.db3"), QStringLiteral("App"));
        QCOMPARE(unable.count(), 1);
        QVERIFY(!unable.at(0).at(0).toString().isEmpty());
        QCOMPARE(incompatible.count(), 0);

        // Every later statement fails through exec and is signalled.
        QSignalSpy failures(&db, &R9Database::sqlQueryFailure);
        // The spy was connected after init, so it counts this one query alone. The failure shows
        // as an empty list and one signal, not as a crash.
        QVERIFY(db.getDbInfoList().isEmpty());
        QCOMPARE(failures.count(), 1);
    }

    void failingExecIsSignalledOnce()
    {
        DatabaseFixture f;
        R9Database *db = f.open();
        QSignalSpy failures(db, &R9Database::sqlQueryFailure);
        LogCapture log;
        QSqlQuery query;
        // The column does not exist. The error has to come out through exec, as a false result,
        // one signal and one warning in the log.
        query.prepare(QStringLiteral("INSERT INTO user (nope) VALUES (:value)"));
        query.bindValue(QStringLiteral(":value"), 1);
        QVERIFY(!db->exec(query));
        QCOMPARE(failures.count(), 1);
        const QString text = failures.at(0).at(0).toString();
        // The message holds the error, its type and the statement with its placeholder, not the
        // bound value. The driver decides which type it reports, so three names are allowed.
        QVERIFY2(QRegularExpression(QStringLiteral("^DB error: .+ \\(type: (StatementError|ConnectionError|"
                                                   "UnknownError)\\)\\n query: \\(INSERT INTO user \\(nope\\) "
                                                   "VALUES \\(:value\\)\\)$"))
                     .match(text).hasMatch(),
                 qPrintable(text));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("R9Database::exec: ") + text));

        // A statement that succeeds adds no signal, so the count stays at 1.
        QSqlQuery good;
        good.prepare(QStringLiteral("SELECT count(*) FROM user"));
        QVERIFY(db->exec(good));
        QCOMPARE(failures.count(), 1);
    }

    void changesCountsTheLastStatement()
    {
        DatabaseFixture f;
        f.open();
        QVERIFY(DatabaseFixture::run(QStringLiteral("INSERT INTO user (account_name) VALUES ('a'), ('b'), ('c')")));
        // Three rows were inserted and two are deleted here. The answer must be 2, the count of
        // the last statement, not 5 for both together.
        QVERIFY(DatabaseFixture::run(QStringLiteral("DELETE FROM user WHERE account_name != 'a'")));
        // Starts at -1, so a result that was never written cannot pass for a count.
        int count = -1;
        QVERIFY(R9Database::changes(count));
        QCOMPARE(count, 2);
    }

    void toDateTime_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("expected"); // noTime: null
        // Zero, NULL and text that is not a number all read as no time. Other numbers are
        // milliseconds since 1970, also when they arrive as text: "1000" is one second past the
        // epoch. The 64-bit value ends in 123 to show that milliseconds are kept.
        QTest::newRow("zero") << QVariant(0) << noTime;
        QTest::newRow("null") << QVariant() << noTime;
        QTest::newRow("text") << QVariant(QStringLiteral("soon")) << noTime;
        // Times before 1970 are times: a file from an old archive.
        QTest::newRow("negative") << QVariant(-5) << qint64(-5);
        QTest::newRow("1950") << QVariant(Q_INT64_C(-631152000000)) << Q_INT64_C(-631152000000);
        QTest::newRow("one") << QVariant(1) << qint64(1);
        QTest::newRow("64-bit") << QVariant(Q_INT64_C(1893456000123)) << Q_INT64_C(1893456000123);
        QTest::newRow("numeric text") << QVariant(QStringLiteral("1000")) << qint64(1000);
    }

    void toDateTime()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        const QDateTime result = R9Database::toDateTime(value);
        if (expected == noTime) {
            QVERIFY(result.isNull());
        } else {
            QCOMPARE(result.toMSecsSinceEpoch(), expected);
        }
    }

    void errorTypeNames()
    {
        // The position in the list is the number of the QSqlError type, 0 to 4. The last entry, 5,
        // is past the known types and must give "unknown".
        const QStringList names = {QStringLiteral("NoError"), QStringLiteral("ConnectionError"),
                                   QStringLiteral("StatementError"), QStringLiteral("TransactionError"),
                                   QStringLiteral("UnknownError"), QStringLiteral("unknown")};
        for (int type = 0; type < names.size(); ++type)
            QCOMPARE(R9Database::errorTypeName(type), names.at(type));
    }

    void dbInfoOrder()
    {
        // The versions are set against the ids: a has the higher version but the lower id, so the
        // first check below can pass only if the id decides.
        DbInfo a(QStringLiteral("1.0.2"), QString(), QString(), QString());
        DbInfo b(QStringLiteral("0.2.8"), QString(), QString(), QString());
        a.setId(1);
        b.setId(2);
        QVERIFY(a < b && !(b < a)); // by id
        b.setId(0);
        QVERIFY(b < a && !(a < b)); // by version text
    }
};

CORVANE_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
