/*
 * Changes a file at fixed points while UploadSourceFile reads it and checks that the read or the
 * next open fails. Test and file object share one Snapshot, which carries the outcome: size and
 * checksum after a clean read, the changed flag otherwise. The first test changes the file from a
 * hook at the first read, the second between two opens of the same object.
 */
#include "TestMain.h"

#include "sync/UploadSourceFile.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>
#include <unistd.h>

// The file an upload reads fails the read when it is rewritten while read,
// so that the service never stores a mix of two versions.
class TestUploadSource : public QObject
{
    Q_OBJECT

private slots:
    void changesWhileReadFailTheRead_data();
    void changesWhileReadFailTheRead();
    void changeBeforeTheSecondOpenFailsIt();
};

namespace {

// Truncates an existing file. The QFile closes on return, so the content is out of its buffer
// before the caller goes on.
bool write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

void TestUploadSource::changesWhileReadFailTheRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("untouched") << "";
    // The size stays at 200000, so a check of the size alone would miss this row.
    QTest::newRow("rewritten, same size") << "same size";
    QTest::newRow("grown") << "grow";
    // Content and size stay the same and only the time stamps move. This must fail as well: a
    // change is not judged by comparing bytes.
    QTest::newRow("only touched") << "touch";
}

void TestUploadSource::changesWhileReadFailTheRead()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.bin"));
    // Needs about 49 reads of 4096 bytes, so a change at the first read leaves most of the file
    // still to come.
    const QByteArray content(200000, 'a');
    QVERIFY(write(path, content));

    auto snapshot = std::make_shared<UploadSourceFile::Snapshot>();
    UploadSourceFile file(path, snapshot);
    file.setFirstReadHook([&]() {
        if (change == QLatin1String("same size"))
            QVERIFY(write(path, QByteArray(200000, 'b')));
        else if (change == QLatin1String("grow"))
            QVERIFY(write(path, QByteArray(200001, 'a')));
        else if (change == QLatin1String("touch"))
            QVERIFY(::utimes(QFile::encodeName(path).constData(), nullptr) == 0);
    });
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray read;
    char buffer[4096];
    qint64 n = 0;
    qint64 total = 0;
    // Stops at the expected size without asking for the end of the file. The checksum must
    // therefore be ready with the last byte, and a failure must show no later than the read that
    // would deliver it; in the grown row, byte 200001 is not asked for.
    while (total < content.size() && (n = file.read(buffer, sizeof buffer)) > 0) {
        read.append(buffer, int(n));
        total += n;
    }
    if (change.isEmpty()) {
        QCOMPARE(read, content);
        QVERIFY(!snapshot->changed);
        QCOMPARE(snapshot->size, qint64(content.size()));
        QCOMPARE(snapshot->sha256, QStringLiteral("sha256:")
                                       + QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    } else {
        // -1 is a read error, where 0 would be a normal end that an upload could take for a
        // complete file.
        QCOMPARE(n, qint64(-1));
        QVERIFY(snapshot->changed);
        QVERIFY(snapshot->sha256.isEmpty());
    }
}

void TestUploadSource::changeBeforeTheSecondOpenFailsIt()
{
    // The upload opens the file once to test it, and again to send it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.bin"));
    QVERIFY(write(path, "first"));
    auto snapshot = std::make_shared<UploadSourceFile::Snapshot>();
    UploadSourceFile file(path, snapshot);
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.close();
    // From 5 bytes to 14, so the change shows even if both writes get the same time stamp.
    QVERIFY(write(path, "second, longer"));
    QVERIFY(!file.open(QIODevice::ReadOnly));
    QVERIFY(snapshot->changed);
}

CORVANE_TEST_MAIN(TestUploadSource)
#include "tst_uploadsource.moc"
