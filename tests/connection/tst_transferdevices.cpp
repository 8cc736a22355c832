/*
 * Tests the two devices that encrypt uploads and decrypt downloads with AES-256 in CBC mode,
 * comparing their output with a whole-buffer reference. Generated content goes through
 * AesCryptDevice in pieces of odd sizes, and the resulting body is fed in the same pieces to a
 * DownloadFile, which is opened, updated, finished and renamed in this order. Several tests pair a
 * small with a large size because larger bodies go through a worker thread. The download tests
 * work in fresh folders, so a listing shows what was left behind.
 */
#include "TestMain.h"

#include "connection/AesCryptDevice.h"
#include "connection/base/AesCbcHelper.h"
#include "connection/DownloadFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <openssl/evp.h>

namespace {

const QByteArray Key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray Iv = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");

// Xorshift: the same bytes on every call, and a shorter result is the start of a longer one. The
// seed must not be 0, since shifts and xor would keep it 0.
QByteArray content(int n)
{
    QByteArray b(n, '\0');
    quint32 x = 2463534242u;
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<char>(x);
    }
    return b;
}

QByteArray encryptedOf(const QByteArray &plain)
{
    QByteArray out;
    AesCbcHelper(Key).encrypt(plain, out, Iv);
    return out;
}

// CBC without padding, to build bodies whose padding is wrong.
QByteArray rawCbc(const QByteArray &blocks)
{
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(Key.constData()),
                       reinterpret_cast<const unsigned char *>(Iv.constData()));
    // With padding off, EncryptUpdate delivers all the output and no final call is needed,
    // provided the input is whole 16-byte blocks.
    EVP_CIPHER_CTX_set_padding(c, 0);
    QByteArray out(blocks.size(), '\0');
    int n = 0;
    EVP_EncryptUpdate(c, reinterpret_cast<unsigned char *>(out.data()), &n,
                      reinterpret_cast<const unsigned char *>(blocks.constData()), blocks.size());
    EVP_CIPHER_CTX_free(c);
    return out;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTransferDevices : public QObject
{
    Q_OBJECT

    TestEnvironment *env = nullptr;
    QString dir;
    int counter = 0;

    // The counter runs on across all tests, so no two rows share a folder and their leftovers
    // cannot be confused.
    QString freshDir()
    {
        return env->newFolder(QStringLiteral("t%1").arg(++counter));
    }
    // XXXXXX is the placeholder of Qt's temporary file templates. The file lands in the folder
    // under test, where the directory listings would show a leftover.
    QString tmpl(const QString &folder) const { return folder + QStringLiteral("/~$$dl_XXXXXX.part"); }

private slots:
    void initTestCase() { env = new TestEnvironment; }
    void cleanupTestCase() { delete env; }

    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunk");
        QTest::newRow("0 bytes") << 0 << 7;
        QTest::newRow("1 byte, 1-byte pieces") << 1 << 1;
        QTest::newRow("16 bytes, 1-byte pieces") << 16 << 1;
        QTest::newRow("16 bytes, 7-byte pieces") << 16 << 7;
        // The plus binds tighter than the stream operator, so the row holds 1048577 and 7.
        QTest::newRow("1 MiB + 1, 7-byte pieces") << (1 << 20) + 1 << 7;
        QTest::newRow("1 MiB + 1, 4099-byte pieces") << (1 << 20) + 1 << 4099;
        QTest::newRow("1 MiB + 1, 64 KiB + 3 pieces") << (1 << 20) + 1 << 65539;
        // Up to one block the reader's thread encrypts; above it a worker.
        QTest::newRow("one block, 16 KiB pieces") << AesCryptDevice::blockSize << 16384;
        QTest::newRow("one block + 1, 16 KiB pieces") << AesCryptDevice::blockSize + 1 << 16384;
        QTest::newRow("3 MiB + 15, 16 KiB pieces") << (3 << 20) + 15 << 16384;
    }
    void roundTrip()
    {
        QFETCH(int, size);
        QFETCH(int, chunk);
        const QString folder = freshDir();
        const QByteArray plain = content(size);
        const QString sourcePath = folder + QStringLiteral("/source.bin");
        QVERIFY(writeFile(sourcePath, plain));

        // Upload side.
        auto *source = new QFile(sourcePath);
        AesCryptDevice device(Key, Iv, source);
        // The file had to exist before the device; as its child it is now deleted with it.
        source->setParent(&device);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // Padding adds 1 to 16 bytes: 0 gives 16, 16 gives 32, and 1048577 gives 65537 blocks or
        // 1048592 bytes.
        QCOMPARE(device.size(), qint64((size / 16 + 1) * 16));
        QByteArray body;
        for (;;) {
            const QByteArray piece = device.read(chunk);
            QVERIFY(piece.size() <= chunk);
            // An empty piece can mean the end or an error; atEnd() and the size check after the
            // loop tell them apart.
            if (piece.isEmpty())
                break;
            body += piece;
        }
        QVERIFY(device.atEnd());
        QCOMPARE(body.size(), int(device.size()));
        QVERIFY(body == encryptedOf(plain));
        device.close();
        QVERIFY(!source->isOpen());

        // Download side, fed in the same odd pieces.
        const QString destination = folder + QStringLiteral("/result.bin");
        {
            DownloadFile download(tmpl(folder), Key);
            QVERIFY(!download.isOpen());
            QVERIFY(download.open(Iv.toHex()));
            QVERIFY(download.isOpen());
            for (int i = 0; i < body.size(); i += chunk)
                QVERIFY(download.update(body.mid(i, chunk)));
            QVERIFY(download.finish());
            QCOMPARE(download.size(), qint64(size));
            QVERIFY(download.rename(destination));
        }
        QVERIFY(readFile(destination) == plain);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2); // no temporary left
    }

    void badBodiesFailAndLeaveNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        // 32 bytes are two whole blocks, and 12 (0x0c) would be the right padding for 20 bytes of
        // content. Each variant spoils one rule: last byte 0, value 17 above the block size, or
        // byte 25 being 3 where the last byte promises twelve times 12.
        QByteArray zeroPad = content(20) + QByteArray(12, '\x0c');
        zeroPad[31] = 0;
        QByteArray tooBig = content(20) + QByteArray(12, '\x11');
        QByteArray mixed = content(20) + QByteArray(12, '\x0c');
        mixed[25] = 3;
        QTest::newRow("padding value 0") << rawCbc(zeroPad);
        QTest::newRow("padding value 17") << rawCbc(tooBig);
        QTest::newRow("inconsistent padding") << rawCbc(mixed);
        // 100 bytes encrypt to 112; the cut leaves 6 blocks and 4 bytes. The next row loses one
        // byte of 48.
        QTest::newRow("short body") << encryptedOf(content(100)).left(100);
        QTest::newRow("one byte short") << encryptedOf(content(32)).left(47);
        QTest::newRow("empty body") << QByteArray();
        // Past the first block a worker decrypts: the same failures.
        const int big = DownloadFile::inlineBytes * 3;
        // big has to be a multiple of 16, or the padding would not stand in a block of its own.
        QByteArray bigBadPad = content(big) + QByteArray(16, '\x10');
        bigBadPad[big + 15] = 0;
        QTest::newRow("padding value 0, many blocks") << rawCbc(bigBadPad);
        QTest::newRow("short body, many blocks") << encryptedOf(content(big)).left(big + 7);
    }

    // A download given up half way (an abort, a failed request) leaves no
    // file, also while a worker is writing.
    void abandonedDownloadLeavesNothing_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one block") << 1000;
        QTest::newRow("many blocks") << DownloadFile::inlineBytes * 5;
    }
    void abandonedDownloadLeavesNothing()
    {
        QFETCH(int, size);
        const QString folder = freshDir();
        {
            DownloadFile download(tmpl(folder), Key);
            QVERIFY(download.open(Iv.toHex()));
            const QByteArray body = encryptedOf(content(size));
            // The loop stops once half of the body is reached. The 1000-byte case sends its 1008
            // bytes in one piece, so there it is the missing finish() that makes the download
            // abandoned.
            for (int i = 0; i < body.size() / 2; i += 65536)
                QVERIFY(download.update(body.mid(i, 65536)));
        }
        // Checked after the destructor ran, and with hidden files included, so that a temporary
        // file cannot escape the listing.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    void badBodiesFailAndLeaveNothing()
    {
        QFETCH(QByteArray, body);
        const QString folder = freshDir();
        {
            DownloadFile download(tmpl(folder), Key);
            QVERIFY(download.open(Iv.toHex()));
            // Even a body with wrong padding or length is accepted here; the failure is reported
            // by finish(), which is called when nothing more follows.
            QVERIFY(download.update(body));
            QVERIFY(!download.finish());
        }
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void badIvIsRefusedBeforeAnyFile_data()
    {
        QTest::addColumn<QByteArray>("ivText");
        QTest::newRow("31 chars") << Iv.toHex().left(31);
        QTest::newRow("33 chars") << Iv.toHex() + "0";
        QTest::newRow("32 non-hex chars") << QByteArray("zz") + Iv.toHex().mid(2);
        QTest::newRow("empty") << QByteArray();
    }
    void badIvIsRefusedBeforeAnyFile()
    {
        QFETCH(QByteArray, ivText);
        const QString folder = freshDir();
        DownloadFile download(tmpl(folder), Key);
        // The object is still alive when the folder is listed, so its destructor cannot be what
        // keeps the folder empty.
        QVERIFY(!download.open(ivText));
        QVERIFY(!download.isOpen());
        QVERIFY(!download.update(encryptedOf("abc")));
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void upperCaseIvIsAccepted()
    {
        const QString folder = freshDir();
        DownloadFile download(tmpl(folder), Key);
        QVERIFY(download.open(Iv.toHex().toUpper()));
        QVERIFY(download.update(encryptedOf("hello")));
        QVERIFY(download.finish());
        QCOMPARE(download.size(), qint64(5));
    }

    void renameOntoExistingFileFails()
    {
        const QString folder = freshDir();
        const QString destination = folder + QStringLiteral("/exists.txt");
        QVERIFY(writeFile(destination, "keep me"));
        {
            DownloadFile download(tmpl(folder), Key);
            QVERIFY(download.open(Iv.toHex()));
            QVERIFY(download.update(encryptedOf("new content")));
            // Finishing succeeds and the rename is refused. Once the object is destroyed, the
            // temporary file must be gone and the existing file must keep its content.
            QVERIFY(download.finish());
            QVERIFY(!download.rename(destination));
        }
        QCOMPARE(readFile(destination), QByteArray("keep me"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("exists.txt")});
    }

    void deviceSizes_data()
    {
        QTest::addColumn<int>("plain");
        QTest::addColumn<int>("encrypted");
        QTest::newRow("0") << 0 << 16;
        QTest::newRow("15") << 15 << 16;
        QTest::newRow("16") << 16 << 32;
        // 1000 / 16 = 62 whole blocks, and the padded one makes 63 * 16 = 1008.
        QTest::newRow("1000") << 1000 << 1008;
    }
    void deviceSizes()
    {
        QFETCH(int, plain);
        QFETCH(int, encrypted);
        QBuffer source;
        source.setData(content(plain));
        AesCryptDevice device(Key, Iv, &source);
        QCOMPARE(device.size(), qint64(encrypted));
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.readAll().size(), encrypted);
    }

    void deviceOpenModes()
    {
        QBuffer source;
        source.setData("data");
        AesCryptDevice device(Key, Iv, &source);
        QVERIFY(!device.open(QIODevice::ReadWrite));
        QVERIFY(!source.isOpen());

        // A source that is already open sets the mode: reading is refused while it is open for
        // writing, and the device opens in the source's own mode.
        QVERIFY(source.open(QIODevice::WriteOnly));
        QVERIFY(!device.open(QIODevice::ReadOnly)); // source open in another mode
        QVERIFY(device.open(source.openMode()));
        QCOMPARE(device.write("x"), qint64(-1));
        QVERIFY(!device.open(source.openMode())); // already open
        // Closes the source as well, even though the caller opened it.
        device.close();
        QVERIFY(!source.isOpen());
    }

    // The network layer rewinds the body to resend it after a dropped
    // connection; the second pass must produce the same ciphertext, also
    // while a worker is reading ahead.
    void rewindRestartsTheBody_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one block") << 100000;
        QTest::newRow("many blocks") << (2 << 20) + 5;
    }
    void rewindRestartsTheBody()
    {
        QFETCH(int, size);
        const QByteArray plain = content(size);
        QBuffer source;
        source.setData(plain);
        AesCryptDevice device(Key, Iv, &source);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // Leaves the position inside the body, and in the larger case a worker under way, before
        // the rewind.
        QCOMPARE(device.read(4099).size(), 4099);
        QVERIFY(!device.seek(17)); // only the start can be reached again
        QVERIFY(device.reset());
        QCOMPARE(device.pos(), qint64(0));
        QVERIFY(device.readAll() == encryptedOf(plain));
        // The second rewind starts from the end of the body instead of the middle.
        QVERIFY(device.reset());
        QVERIFY(device.readAll() == encryptedOf(plain));
    }

    void sourceChangingSizeDuringUpload_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one block") << 10000;
        QTest::newRow("many blocks") << (1 << 20);
    }
    void sourceChangingSizeDuringUpload()
    {
        QFETCH(int, size);
        const QString folder = freshDir();
        const QString path = folder + QStringLiteral("/growing.bin");
        const QByteArray plain = content(size);
        QVERIFY(writeFile(path, plain));

        // Growing: the body keeps the announced length and is the old content.
        {
            auto *source = new QFile(path);
            AesCryptDevice device(Key, Iv, source);
            source->setParent(&device);
            QVERIFY(device.open(QIODevice::ReadOnly));
            const qint64 announced = device.size();
            // The growth happens after open(), through a second handle. The device must stop at
            // the length it announced, or the body would exceed it.
            QFile appender(path);
            QVERIFY(appender.open(QIODevice::Append));
            appender.write(content(5000));
            appender.close();
            const QByteArray body = device.readAll();
            QCOMPARE(qint64(body.size()), announced);
            QVERIFY(body == encryptedOf(plain));
        }
        // Shrinking: the read fails instead of sending a short body.
        {
            QVERIFY(writeFile(path, plain));
            auto *source = new QFile(path);
            AesCryptDevice device(Key, Iv, source);
            source->setParent(&device);
            QVERIFY(device.open(QIODevice::ReadOnly));
            QVERIFY(QFile::resize(path, 100));
            // Has to be registered before the reads that cause it; the test also fails if the
            // warning does not come.
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("AesCryptDevice::readData: Source ended after "
                                                                         "100 of %1 bytes")
                                                              .arg(size)));
            static char buffer[20000];
            qint64 total = 0;
            qint64 got = 0;
            // The loop ends on 0 and on -1 alike; the check below accepts the error alone, since 0
            // would look like a normal end of the body.
            while ((got = device.read(buffer, sizeof buffer)) > 0)
                total += got;
            QCOMPARE(got, qint64(-1));
            QVERIFY(total < device.size());
        }
    }
};

CORVANE_TEST_MAIN(TestTransferDevices)
#include "tst_transferdevices.moc"
