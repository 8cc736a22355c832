#include "TestMain.h"

#include "sync/ChecksumCache.h"

#include "core/FileUtil.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <sys/stat.h>

// A checksum is made again exactly when the file may differ from what was
// read: any of size, modification time, change time and inode moved.
class TestChecksumCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void secondRequest_data();
    void secondRequest();
    void freshFileIsReadEachTime();
    void rememberedDigest();
    void entriesOfNeighbouringPaths();

private:
    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    static QDateTime mtimeOf(const QString &path) { return QFileInfo(path).lastModified(); }
    static void setMtime(const QString &path, const QDateTime &time)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_dir;
};

void TestChecksumCache::init()
{
    ChecksumCache::instance().clear();
    // Files of a test are seconds old at most; here they count as settled.
    ChecksumCache::instance().setSettleTime(0);
}

void TestChecksumCache::cleanupTestCase()
{
    ChecksumCache::instance().setSettleTime(2000);
}

void TestChecksumCache::secondRequest_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("unchanged") << "none" << false;
    QTest::newRow("same size, time restored") << "rewrite" << true;
    QTest::newRow("other size") << "grow" << true;
    QTest::newRow("replaced by another file, same size and time") << "replace" << true;
    QTest::newRow("time only") << "touch" << true;
    QTest::newRow("other algorithm") << "md5" << true;
}

void TestChecksumCache::secondRequest()
{
    QFETCH(QString, change);
    QFETCH(bool, readAgain);
    const QString path = m_dir.filePath(QStringLiteral("f-%1.txt").arg(change));
    write(path, "first content");
    const QDateTime mtime = mtimeOf(path).addSecs(-100);
    setMtime(path, mtime);
    ChecksumCache &cache = ChecksumCache::instance();
    const QString first = cache.checksum(QStringLiteral("sha256"), path);
    QCOMPARE(first, FileUtil::calculateCheckSumByName(QStringLiteral("sha256"), path));
    QCOMPARE(cache.computations(), 1);

    QString algorithm = QStringLiteral("sha256");
    if (change == QLatin1String("rewrite")) {
        write(path, "other content");
        setMtime(path, mtime);
    } else if (change == QLatin1String("grow")) {
        write(path, "first content, longer");
        setMtime(path, mtime);
    } else if (change == QLatin1String("replace")) {
        const QString other = m_dir.filePath(QStringLiteral("other.txt"));
        write(other, "third content");
        setMtime(other, mtime);
        QVERIFY(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (change == QLatin1String("touch")) {
        setMtime(path, mtime.addSecs(10));
    } else if (change == QLatin1String("md5")) {
        algorithm = QStringLiteral("md5");
    }

    const QString second = cache.checksum(algorithm, path);
    QCOMPARE(cache.computations(), readAgain ? 2 : 1);
    QCOMPARE(second, FileUtil::calculateCheckSumByName(algorithm, path));
}

void TestChecksumCache::freshFileIsReadEachTime()
{
    // Two writes within one tick of the file system's clock leave every
    // stamp as it was: a file changed just now is never taken from memory.
    ChecksumCache &cache = ChecksumCache::instance();
    cache.setSettleTime(60000);
    const QString path = m_dir.filePath(QStringLiteral("fresh.txt"));
    write(path, "fresh");
    cache.checksum(QStringLiteral("sha256"), path);
    cache.checksum(QStringLiteral("sha256"), path);
    QCOMPARE(cache.computations(), 2);
    QCOMPARE(cache.checksum(QStringLiteral("sha256"), m_dir.filePath(QStringLiteral("missing"))), QString());
}

void TestChecksumCache::rememberedDigest()
{
    ChecksumCache &cache = ChecksumCache::instance();
    const QString path = m_dir.filePath(QStringLiteral("sent.txt"));
    write(path, "sent");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const QString sum = FileUtil::calculateCheckSumByName(QStringLiteral("sha256"), path);

    cache.remember(path, sum, st.st_size, mtimeNs, st.st_ino);
    QCOMPARE(cache.checksum(QStringLiteral("sha256"), path), sum);
    QCOMPARE(cache.computations(), 0);

    // A digest of bytes that are no longer the file's is not taken.
    cache.clear();
    cache.remember(path, QStringLiteral("sha256:00"), st.st_size + 1, mtimeNs, st.st_ino);
    QCOMPARE(cache.checksum(QStringLiteral("sha256"), path), sum);
    QCOMPARE(cache.computations(), 1);
}

// Paths that share their beginning, and the same path under two
// algorithms, keep entries of their own: each answer is its file's.
void TestChecksumCache::entriesOfNeighbouringPaths()
{
    ChecksumCache &cache = ChecksumCache::instance();
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("n")));
    const QStringList names{QStringLiteral("n/a"), QStringLiteral("na"), QStringLiteral("n/ab"), QStringLiteral("n/b")};
    QStringList paths;
    for (const QString &name : names) {
        paths << m_dir.filePath(name);
        write(paths.last(), name.toUtf8() + " content");
        setMtime(paths.last(), mtimeOf(paths.last()).addSecs(-100));
    }
    const QStringList algorithms{QStringLiteral("sha256"), QStringLiteral("md5")};
    for (int round = 0; round < 2; ++round) {
        for (const QString &algorithm : algorithms) {
            for (const QString &path : qAsConst(paths))
                QCOMPARE(cache.checksum(algorithm, path), FileUtil::calculateCheckSumByName(algorithm, path));
        }
    }
    // Read once per file and algorithm, in the first round only.
    QCOMPARE(cache.computations(), paths.size() * algorithms.size());
}

CORVANE_TEST_MAIN(TestChecksumCache)
#include "tst_checksumcache.moc"
