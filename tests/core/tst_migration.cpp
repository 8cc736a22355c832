// Files and the credential value left by older versions.

#include "LogCapture.h"
#include "TestMain.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/KeychainWrapper.h"
#include "core/Migration.h"
#include "core/UserDataProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

#include <stdexcept>

namespace {

// Creates the parent folders as well, so a test that needs a missing folder must not call this for
// a path inside it. A failing QVERIFY marks the test as failed but returns from this helper only;
// the caller runs on.
void makeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Answers at once from a map; can be told to fail.
class MemoryKeychain : public KeychainWrapper
{
public:
    using KeychainWrapper::KeychainWrapper;
    // Open to the tests, which put values in and read them back without going through a job.
    QMap<QString, QString> values;
    bool fail = false;

    // Calls done before returning, so the code under test gets its result without an event loop.
    // The fail flag is looked at before the job type: while it is set, reads and writes alike
    // report error 5 and the map stays as it was.
    void startJob(JobType type, const QString &key, const QString &value, JobCallback done) override
    {
        JobResult r;
        if (fail) {
            r.error = 5;
            r.errorText = QStringLiteral("store locked");
        } else if (type == JobType::Read) {
            // A missing key is reported as error 1 with empty data, which is how a caller can tell
            // it from a stored value.
            r.error = values.contains(key) ? 0 : 1;
            r.data = values.value(key);
        } else if (type == JobType::Write) {
            values.insert(key, value);
        }
        done(r);
    }
};

// Reverses a "protection" that is the value reversed.
class ReversingProtection : public UserDataProtection
{
public:
    // Turns "tnemucod" back into "document" and always reports success, so the migration gets past
    // the unprotecting step that fails on this platform.
    bool unprotect(const QByteArray &value, QByteArray *clear) override
    {
        *clear = value;
        // The mutable begin() gives *clear its own copy of the bytes, so the caller's value keeps
        // its order.
        std::reverse(clear->begin(), clear->end());
        return true;
    }
};

} // namespace

// QtTest calls initTestCase once and init before each test function and each data row. Every case
// therefore starts from the state clean() leaves, whatever the one before it wrote.
class TestMigration : public QObject
{
    Q_OBJECT

private:
    // Declared before m_locations, which is given its address, and so destroyed after it.
    ConfigurationManager m_config;
    std::unique_ptr<AppLocations> m_locations;

    // Removes the log and database files at their old places, the database at its current one and
    // the numbered files .1 to .3 beside each, then empties the old settings. It needs
    // m_locations, so initTestCase must have run.
    void clean()
    {
        for (const QString &path : {m_locations->oldHomeLogFilePath(), m_locations->oldCacheLogFilePath(),
                                    m_locations->oldHomeDatabaseFilePath(), m_locations->oldConfigDatabaseFilePath(),
                                    m_locations->databaseFilePath()}) {
            QFile::remove(path);
            for (int i = 1; i < 4; ++i)
                QFile::remove(path + "." + QString::number(i));
        }
        QSettings old(m_locations->appNameInternal, QString());
        old.clear();
        // Writes the emptied settings out now, so that no value from an earlier case is left on
        // disk.
        old.sync();
    }

private slots:
    void initTestCase()
    {
        m_config.load(QStringLiteral(":/config.json"));
        // Both names are set before the locations are built, because Qt derives an application's
        // standard folders from them.
        QCoreApplication::setOrganizationName("Calvenor");
        QCoreApplication::setApplicationName("corvaneclient");
        m_locations = std::make_unique<AppLocations>(&m_config);
    }
    void init() { clean(); }

    void nothingOld()
    {
        LogCapture log;
        Migration::migrate(*m_locations);
        // Compares the complete log: with nothing to migrate, the steps for logs and databases
        // must not write a line.
        QCOMPARE(log.texts(), QStringList({"Credentials not stored or already migrated."}));
    }

    void oldLogsAreDeleted()
    {
        const QString old = m_locations->oldHomeLogFilePath();
        makeFile(old);
        makeFile(old + ".1");
        makeFile(old + ".2");
        LogCapture log;
        Migration::migrate(*m_locations);
        QVERIFY(!QFile::exists(old) && !QFile::exists(old + ".1") && !QFile::exists(old + ".2"));
        // The log itself and its numbered successors are reported separately, so both messages are
        // expected.
        QVERIFY(log.contains(QtInfoMsg, QString("Migration::removeOldLogFiles: Log file '%1' deleted").arg(old)));
        QVERIFY(log.contains(QtInfoMsg, QString("Migration::removeOldLogFiles: Log files '%1'.n deleted").arg(old)));
    }

    // Where an old database goes, by what is at the current place.
    void database_data()
    {
        QTest::addColumn<bool>("currentExists");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("moved");
        // The move succeeds only in this row. The other two each break one condition: the target
        // name must be free and its folder must exist, since the migration does not create it.
        QTest::newRow("moved") << false << true << true;
        QTest::newRow("current present") << true << true << false;
        QTest::newRow("folder missing") << false << false << false;
    }

    void database()
    {
        QFETCH(bool, currentExists);
        QFETCH(bool, folderExists);
        QFETCH(bool, moved);
        const QString old = m_locations->oldHomeDatabaseFilePath();
        const QString current = m_locations->databaseFilePath();
        // Takes the folder away with all it holds, since an earlier row may have created it. The
        // "folder missing" row depends on that.
        QDir(QFileInfo(current).absolutePath()).removeRecursively();
        if (folderExists)
            QDir().mkpath(QFileInfo(current).absolutePath());
        if (currentExists)
            makeFile(current, "current");
        makeFile(old, "old");
        LogCapture log;
        Migration::migrate(*m_locations);
        // The old file is gone exactly when it was moved. After a failed move it must still be
        // there, so no data is lost.
        QCOMPARE(QFile::exists(old), !moved);
        if (moved) {
            QVERIFY(log.contains(QtInfoMsg, "Migration::migrateFile: File moved to " + current));
        } else {
            QVERIFY(log.contains(QtWarningMsg, "Migration::migrateFile: Failed to move file to " + current));
            if (currentExists) {
                QFile file(current);
                QVERIFY(file.open(QIODevice::ReadOnly));
                // A database already in use wins: it must still read "current" and not "old".
                QCOMPARE(file.readAll(), QByteArray("current"));
            }
        }
    }

    // Here the older configuration folder is the current one: nothing moves.
    void sameOldAndCurrentPathIsLeftAlone()
    {
        if (m_locations->oldConfigDatabaseFilePath() != m_locations->databaseFilePath())
            QSKIP("the old configuration database lies elsewhere on this system");
        makeFile(m_locations->databaseFilePath(), "current");
        LogCapture log;
        Migration::migrate(*m_locations);
        QVERIFY(QFile::exists(m_locations->databaseFilePath()));
        // Equal paths must be noticed before the move is tried. An attempt would log either
        // success or failure under this name.
        QVERIFY(!log.texts().join('\n').contains("Migration::migrateFile"));
    }

    // No older version ran here: an old value cannot be unprotected and stays.
    void linuxCannotUnprotect()
    {
        {
            // The inner block ends the object's life, and with that the value is written out
            // before the migration opens the same settings.
            QSettings old(m_locations->appNameInternal, QString());
            old.setValue(m_locations->ucListFilePath(), QByteArray("protected"));
        }
        LogCapture log;
        // Called without a protection or keychain, so the platform's own ones are used.
        QVERIFY(!migrateStoredCredentials(*m_locations));
        QVERIFY(log.contains(QtWarningMsg, "Unable to decrypt credentials from Windows Registry"));
        QVERIFY(QSettings(m_locations->appNameInternal, QString()).contains(m_locations->ucListFilePath()));
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("inStore");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("storeAfter");
        QTest::addColumn<bool>("oldKeyGone");
        QTest::addColumn<bool>("otherKeysGone");
        // After a real move the old settings are emptied altogether, "other" included.
        QTest::newRow("moved") << "" << false << true << "document" << true << true;
        // A value already in the store is newer and is kept. The old key is dropped without being
        // copied, and the remaining old settings stay.
        QTest::newRow("already migrated") << "newer" << false << true << "newer" << true << false;
        // When the store cannot be used, nothing old may be removed, as it is still the one copy
        // and a later run can try again.
        QTest::newRow("store fails") << "" << true << false << "" << false << false;
    }

    void credentials()
    {
        QFETCH(QString, inStore);
        QFETCH(bool, storeFails);
        QFETCH(bool, result);
        QFETCH(QString, storeAfter);
        QFETCH(bool, oldKeyGone);
        QFETCH(bool, otherKeysGone);
        const QString key = m_locations->ucListFilePath();
        {
            QSettings old(m_locations->appNameInternal, QString());
            // Stored reversed, so that ReversingProtection gives back "document".
            QByteArray protectedValue("document");
            std::reverse(protectedValue.begin(), protectedValue.end());
            old.setValue(key, protectedValue);
            // A second key shows whether the migration removed just its own entry or emptied the
            // settings.
            old.setValue("other", 1);
        }
        MemoryKeychain keychain(m_locations.get());
        // Goes straight into the map, so it does not depend on the fail flag set below.
        if (!inStore.isEmpty())
            keychain.values.insert(key, inStore);
        keychain.fail = storeFails;
        ReversingProtection protection;
        LogCapture log;
        QCOMPARE(migrateStoredCredentials(*m_locations, protection, keychain), result);
        QCOMPARE(keychain.values.value(key), storeAfter);
        QSettings old(m_locations->appNameInternal, QString());
        QCOMPARE(!old.contains(key), oldKeyGone);
        QCOMPARE(!old.contains("other"), otherKeysGone);
        if (storeFails)
            QVERIFY(log.texts(QtCriticalMsg).join('\n').startsWith("Unable to migrate credentials: "));
    }
};

CORVANE_TEST_MAIN(TestMigration)
#include "tst_migration.moc"
