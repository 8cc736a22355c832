/*
 * Stores file records through FileObjectDao and reads them back, to pin down what a row keeps and
 * which paths match it. Every test opens its own database with DatabaseFixture, writes with store,
 * then looks through get, getList or plain SQL, the last where the DAO's own reading would hide
 * what the column holds. The number passed beside a record is the setting it belongs to, and reads
 * and removals stay within that setting.
 */
#include "DatabaseFixture.h"
#include "TestMain.h"

#include "database/FileObjectDao.h"

namespace {

// The same visible path in two spellings: here é is the single character U+00E9, below it is e
// followed by the combining accent U+0301. They differ as strings, so a comparison tells which
// form was stored.
const QString composed = QStringLiteral("caf\u00e9/r\u00e9sum\u00e9.txt");
const QString decomposed = QStringLiteral("cafe\u0301/re\u0301sume\u0301.txt");

// The size is above 4294967296, so a 32-bit column or conversion would show. The two times differ,
// so swapped columns would show as well, and access is filled to prove that it does not come back.
FileObject sample(const QString &path)
{
    return FileObject(QStringLiteral("O-1"), path, Q_INT64_C(5000000000), QDateTime::fromMSecsSinceEpoch(1000),
                      QDateTime::fromMSecsSinceEpoch(2000), QStringLiteral("rcud"), QStringLiteral("f"),
                      QStringLiteral("sha256:ab"));
}

} // namespace

class TestFileObjectDao : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsEveryStoredField()
    {
        DatabaseFixture f;
        FileObjectDao dao(f.open());
        // Goes in decomposed and is found under the composed path: the path is normalised on its
        // way into the row.
        dao.store(sample(decomposed), 4);

        const FileObject loaded = dao.get(composed, 4);
        QCOMPARE(loaded.getPath(), composed);
        QCOMPARE(loaded.getObjectId(), QStringLiteral("O-1"));
        QCOMPARE(loaded.getSize(), Q_INT64_C(5000000000));
        QCOMPARE(loaded.getLocalMtime().toMSecsSinceEpoch(), qint64(1000));
        QCOMPARE(loaded.getRemoteMtime().toMSecsSinceEpoch(), qint64(2000));
        QCOMPARE(loaded.getType(), QStringLiteral("f"));
        QCOMPARE(loaded.getChecksum(), QStringLiteral("sha256:ab"));
        QVERIFY(loaded.getAccess().isEmpty()); // never stored

        // getList is keyed by path within one setting: setting 4 has the single row, setting 5 has
        // none.
        const FileObjectHash all = dao.getList(4);
        QCOMPARE(all.keys(), QStringList{composed});
        QVERIFY(dao.getList(5).isEmpty());
    }

    void nullTimesAreStoredAsNull()
    {
        DatabaseFixture f;
        FileObjectDao dao(f.open());
        dao.store(FileObject(QString(), QStringLiteral("d"), 0, QDateTime(), QDateTime(), QString(),
                             QStringLiteral("d"), QString()),
                  1);
        // Asks the column itself, since a null QDateTime read back would not tell a stored NULL
        // from another value that is read as no time.
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM fs_object WHERE local_mtime IS NULL "
                                                        "AND remote_mtime IS NULL"))
                     .toInt(),
                 1);
        const FileObject loaded = dao.get(QStringLiteral("d"), 1);
        QVERIFY(loaded.getLocalMtime().isNull());
        QVERIFY(loaded.getRemoteMtime().isNull());
    }

    // A file dated at or before 1970 (an old archive, a service time of 1950)
    // comes back as written; before, it came back empty and every later run
    // of the file failed.
    void fileTimesComeBackAsWritten_data()
    {
        // The values are milliseconds since 1970 in UTC. Zero must stay apart from NULL here,
        // although R9Database::toDateTime reads a plain 0 as no time. -1 is the last millisecond
        // of 1969: it is lost if times are cut to seconds or if -1 serves as a marker for a
        // missing time.
        QTest::addColumn<qint64>("ms");
        QTest::newRow("1969") << Q_INT64_C(-86400000);
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("1950") << Q_INT64_C(-631152000000);
        QTest::newRow("sub-second before 1970") << qint64(-1);
        QTest::newRow("2100") << Q_INT64_C(4102444800000);
    }

    void fileTimesComeBackAsWritten()
    {
        QFETCH(qint64, ms);
        DatabaseFixture f;
        FileObjectDao dao(f.open());
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        dao.store(FileObject(QStringLiteral("O"), QStringLiteral("a.txt"), 3, time, time, QString(),
                             QStringLiteral("f"), QStringLiteral("sha256:aa")),
                  1);
        const FileObject loaded = dao.get(QStringLiteral("a.txt"), 1);
        // Validity is checked first because the millisecond count of an invalid QDateTime means
        // nothing.
        QVERIFY(loaded.getLocalMtime().isValid());
        QVERIFY(loaded.getRemoteMtime().isValid());
        QCOMPARE(loaded.getLocalMtime().toMSecsSinceEpoch(), ms);
        QCOMPARE(loaded.getRemoteMtime().toMSecsSinceEpoch(), ms);
        QCOMPARE(dao.getList(1).value(QStringLiteral("a.txt")).getLocalMtime().toMSecsSinceEpoch(), ms);
    }

    // store inserts and never replaces: two calls for a.txt leave two rows. getList folds them
    // into one entry by path, where the later row wins, so the size is 7 and not 5000000000. A
    // caller that wants to replace a row has to remove it first.
    void storeAlwaysAddsARow()
    {
        DatabaseFixture f;
        FileObjectDao dao(f.open());
        FileObject first = sample(QStringLiteral("a.txt"));
        FileObject second = sample(QStringLiteral("a.txt"));
        second.setSize(7);
        dao.store(first, 1);
        dao.store(second, 1);
        QCOMPARE(DatabaseFixture::scalar(QStringLiteral("SELECT count(*) FROM fs_object")).toInt(), 2);
        const FileObjectHash all = dao.getList(1);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.value(QStringLiteral("a.txt")).getSize(), qint64(7)); // the row read later

        // remove takes both rows; if one stayed, the older size would reappear in the list.
        dao.remove(QStringLiteral("a.txt"), 1);
        QVERIFY(dao.getList(1).isEmpty());
    }

    void pathsAreMatchedExactly_data()
    {
        // Stored paths are composed, but the path asked for is compared as given, so a caller must
        // ask in composed form. Used as a LIKE pattern, 100%_x would match 100a_x, which must not
        // happen. Quotes in a path are plain data.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << composed << composed << true;
        QTest::newRow("decomposed asked") << decomposed << decomposed << false;
        QTest::newRow("other case") << QStringLiteral("A.txt") << QStringLiteral("a.txt") << false;
        QTest::newRow("quote") << QStringLiteral("it's.txt") << QStringLiteral("it's.txt") << true;
        QTest::newRow("like wildcards") << QStringLiteral("100%_x") << QStringLiteral("100a_x") << false;
        QTest::newRow("sql text") << QStringLiteral("x' OR '1'='1") << QStringLiteral("x' OR '1'='1") << true;
    }

    void pathsAreMatchedExactly()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        DatabaseFixture f;
        FileObjectDao dao(f.open());
        dao.store(sample(stored), 1);
        // A second row that must survive: it shows that remove deletes the matching row alone,
        // leaving 1 of 2, or nothing at all when the path does not match.
        dao.store(sample(QStringLiteral("other")), 1);
        QCOMPARE(dao.get(asked, 1).isValid(), found);
        dao.remove(asked, 1);
        QCOMPARE(dao.getList(1).size(), found ? 1 : 2);
    }

    // A path without a row is no error: get returns an empty object with size 0 and null times,
    // which the caller recognises by isEmpty.
    void missingRowGivesEmptyObject()
    {
        DatabaseFixture f;
        FileObjectDao dao(f.open());
        const FileObject none = dao.get(QStringLiteral("nothing"), 1);
        QVERIFY(none.isEmpty());
        QCOMPARE(none.getSize(), qint64(0));
        QVERIFY(none.getLocalMtime().isNull() && none.getRemoteMtime().isNull());
        QVERIFY(none.getObjectId().isEmpty() && none.getType().isEmpty() && none.getChecksum().isEmpty());
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
CORVANE_TEST_MAIN(TestFileObjectDao)
#include "tst_fileobjectdao.moc"
