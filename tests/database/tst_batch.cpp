#include "DatabaseFixture.h"
#include "TestMain.h"

#include "database/FileObjectDao.h"

#include <QtTest>

// Writes grouped into batches: what another reader of the file sees, and a
// caller's own transaction inside a batch.
class TestBatch : public QObject
{
    Q_OBJECT

private:
    static FileObject row(int i)
    {
        return FileObject(QString::number(i), QStringLiteral("f%1").arg(i), i, QDateTime(), QDateTime(), QString(),
                          QStringLiteral("f"), QString());
    }

    // Rows of setting 1 as a second connection to the file sees them: only
    // what was committed.
    static int committedRows(const QString &path)
    {
        int count = -1;
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(path);
            if (reader.open()) {
                QSqlQuery query(reader);
                if (query.exec(QStringLiteral("SELECT count(*) FROM fs_object WHERE setting_id = 1")) && query.next())
                    count = query.value(0).toInt();
            }
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return count;
    }

private slots:
    void writeAheadLog()
    {
        DatabaseFixture f;
        f.open();
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // NORMAL is 1.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1);
    }

    // The writing connection never copies the log into the database file
    // itself; once the log has grown, another thread does, while the
    // writes go on.
    void logCopiedAside()
    {
        DatabaseFixture f;
        R9Database *db = f.open();
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 0);
        const qint64 before = QFileInfo(f.path()).size();
        FileObjectDao dao(db);
        const QString checksum = QStringLiteral("sha256:") + QString(64, QLatin1Char('0'));
        db->setBatchLimits(1000, 3600000);
        db->beginBatch();
        // Some 8 MB of log, committed in batches of 1,000 rows.
        for (int i = 0; i < 30000; ++i)
            dao.store(FileObject(QString::number(i), QStringLiteral("folder/%1/file-%2.txt").arg(i % 100).arg(i), i,
                                 QDateTime(), QDateTime(), QString(), QStringLiteral("f"), checksum),
                      1);
        db->endBatch();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(f.path()).size() > before + 1024 * 1024, 60000);
        QCOMPARE(committedRows(f.path()), 30000);
    }

    void committedByCountAndAtTheEnd()
    {
        DatabaseFixture f;
        R9Database *db = f.open();
        FileObjectDao dao(db);
        db->setBatchLimits(3, 3600000);
        db->beginBatch();
        dao.store(row(1), 1);
        dao.store(row(2), 1);
        QCOMPARE(committedRows(f.path()), 0);
        // The connection that writes sees its own rows at once.
        QCOMPARE(dao.getList(1).size(), 2);
        dao.store(row(3), 1);
        QCOMPARE(committedRows(f.path()), 3);
        dao.store(row(4), 1);
        db->flushBatch();
        QCOMPARE(committedRows(f.path()), 4);
        dao.store(row(5), 1);
        db->endBatch();
        QCOMPARE(committedRows(f.path()), 5);
        QVERIFY(!db->inBatch());
        // Outside a batch every statement commits by itself.
        dao.store(row(6), 1);
        QCOMPARE(committedRows(f.path()), 6);
    }

    void committedByTime()
    {
        DatabaseFixture f;
        R9Database *db = f.open();
        FileObjectDao dao(db);
        db->setBatchLimits(1000, 30);
        db->beginBatch();
        dao.store(row(1), 1);
        QCOMPARE(committedRows(f.path()), 0);
        // Committed from the event loop, with no further write.
        QTRY_COMPARE_WITH_TIMEOUT(committedRows(f.path()), 1, 5000);
        db->endBatch();
    }

    void ownTransactionInsideBatch_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("rolled back") << false;
    }

    void ownTransactionInsideBatch()
    {
        QFETCH(bool, commit);
        DatabaseFixture f;
        R9Database *db = f.open();
        FileObjectDao dao(db);
        db->beginBatch();
        dao.store(row(1), 1);
        QVERIFY(db->transaction());
        dao.store(row(2), 1);
        dao.remove(QStringLiteral("f1"), 1);
        QVERIFY(commit ? db->commit() : db->rollback());
        db->endBatch();
        // A rollback takes back the caller's statements only, never the
        // batch's rows before them.
        const FileObjectHash rows = dao.getList(1);
        QCOMPARE(rows.contains(QStringLiteral("f1")), !commit);
        QCOMPARE(rows.contains(QStringLiteral("f2")), commit);
        QCOMPARE(committedRows(f.path()), 1);
    }

    void nestedBatchesCommitOnce()
    {
        DatabaseFixture f;
        R9Database *db = f.open();
        FileObjectDao dao(db);
        db->setBatchLimits(1000, 3600000);
        db->beginBatch();
        db->beginBatch();
        dao.store(row(1), 1);
        db->endBatch();
        QCOMPARE(committedRows(f.path()), 0);
        db->endBatch();
        QCOMPARE(committedRows(f.path()), 1);
    }
};

CORVANE_TEST_MAIN(TestBatch)
#include "tst_batch.moc"
