// Key text, counter-mode transform and the storage file format.

#include "CtrReference.h"
#include "TestMain.h"

#include "AesEncryptor.h"
#include "AesEncryptorFactory.h"
#include "BackingFile.h"
#include "CleanupList.h"
#include "Config.h"
#include "Driver.h"
#include "EncryptedFile.h"
#include "EncryptorFactory.h"
#include "FileErrors.h"
#include "SysCallError.h"
#include "fuse_linux/FdFile.h"
#include "fuse_linux/StorageReplacer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace orbelin::daemon;

namespace {

// Checks the storage format from the key text up to the open file: an 8-byte nonce, then the
// content encrypted in counter mode. Expected bytes come from the separate computation in ctrref,
// so an error shared by writing and reading would still show. Tests on real files use newFile(),
// open() and readAll(); tests of full disks and failing calls put SmallDisk or BrokenFile under an
// EncryptedFile instead. Much of the code guards two rules: a keystream position is not used twice
// for different content, and a failed operation leaves the old content and size.
const QByteArray kDigitKeyText = "00112233445566778899001122334455";
const QByteArray kDigitKey = QByteArray::fromHex(kDigitKeyText);

// Takes the key as text, the way the configuration carries it. A refused key or a disabled method
// throws from here, before there is a factory.
std::unique_ptr<EncryptorFactory> factoryFor(const QByteArray &keyText, bool enabled = true)
{
    Config config;
    config.encryptionEnabled = enabled;
    config.key = keyText.toStdString();
    return buildEncryptorFactory(config);
}

// Differs on each run, so tests compare with a computed result and not with fixed bytes.
QByteArray randomBytes(int n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return data;
}

// A backing file whose every call fails, as an unreadable storage file.
class BrokenFile : public BackingFile
{
public:
    std::uint64_t size() override { throw SysCallError("Size of file", EACCES); }
    std::uint64_t read(void *, std::uint64_t, std::uint64_t) override { throw SysCallError("Read from file", EACCES); }
    std::uint64_t write(const void *, std::uint64_t, std::uint64_t) override
    {
        throw SysCallError("Write to file", EACCES);
    }
    void flush() override {}
    void truncate(std::uint64_t) override { throw SysCallError("Truncate file", EACCES); }
};

// A storage file in memory on a disk of a given size: writes stop where the
// disk is full (short, or ENOSPC with nothing written), as a real one does.
class SmallDisk : public BackingFile
{
public:
    // The capacity covers the whole storage file, including the 8 bytes of the nonce.
    explicit SmallDisk(std::uint64_t capacity, bool canReserve = true)
        : capacity(capacity)
        , canReserve(canReserve)
    {
    }

    std::uint64_t size() override { return std::uint64_t(data.size()); }
    std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset) override
    {
        // Reading at or past the end gives 0 bytes. The check also keeps the unsigned subtraction
        // below from wrapping.
        if (offset >= size())
            return 0;
        const std::uint64_t n = qMin(count, size() - offset);
        std::memcpy(buffer, data.constData() + offset, n);
        return n;
    }
    // Writes as much as fits. With a capacity of 150008, a call for 200000 bytes at offset 8
    // stores 150000 and returns that; a call at 150008 has no room and throws ENOSPC.
    std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset) override
    {
        // Counts attempts, also those that then fail, so a test can prove that no write was even
        // tried.
        ++writes;
        // Runs before the room is computed, so a capacity lowered in the hook already applies to
        // this write.
        if (onWrite)
            onWrite();
        const std::uint64_t room = offset < capacity ? capacity - offset : 0;
        const std::uint64_t n = qMin(count, room);
        if (n == 0)
            throw SysCallError("Write to file", ENOSPC);
        // Grow first, then copy: resizing may move the buffer. Bytes between the old end and the
        // offset are left unset, so the code under test has to fill gaps itself.
        if (offset + n > size())
            data.resize(int(offset + n));
        std::memcpy(data.data() + offset, buffer, n);
        return n;
    }
    void flush() override {}
    void truncate(std::uint64_t newSize) override { data.resize(int(newSize)); }
    // Only answers whether the range would fit; it neither grows the data nor sets room aside.
    // With canReserve off it throws, which leaves the caller freeSpace() to go by.
    void reserve(std::uint64_t offset, std::uint64_t length) override
    {
        if (!canReserve)
            throw OperationNotSupported("no reservation");
        if (offset + length > capacity)
            throw SysCallError("Reserve space", ENOSPC);
    }
    // A hook can lower the capacity, so the check keeps the difference from wrapping below zero.
    std::uint64_t freeSpace() override { return capacity > size() ? capacity - size() : 0; }

    QByteArray data;
    std::uint64_t capacity;
    bool canReserve;
    int writes = 0;
    std::function<void()> onWrite;
};

// Gives the errno of a SysCallError, or 0 when the call succeeds. Other exceptions pass through
// and fail the test.
int errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const SysCallError &e) {
        return e.errorCode;
    }
    return 0;
}

} // namespace

class FormatTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;
    // A member, so it outlives the files that open() hands out with a pointer to it.
    StorageReplacer m_replacer;

    // The counter gives each file a name of its own in the shared folder. The content is on disk
    // on return, because the destructor of QFile closes it.
    QString newFile(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1").arg(++m_counter));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

    // The file must exist, since it is opened without O_CREAT. The replacer is what lets a shrunk
    // file be put in place of the old one on commit.
    std::unique_ptr<EncryptedFile> open(const EncryptorFactory &factory, const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        auto file = std::make_unique<EncryptedFile>(factory, std::make_unique<FdFile>(fd));
        file->setReplacer(&m_replacer);
        return file;
    }

    // Opens the path anew, so it shows the file that stands there now, also after a commit has
    // replaced it.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void keyText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QByteArray>("bytes"); // hex of the key, empty on error
        QTest::addColumn<QString>("error");

        QTest::newRow("digits") << kDigitKeyText << true << kDigitKeyText << QString();
        // Letters count from 0: "a0" is 0x00, "ff" is 0x55.
        QTest::newRow("letters") << QByteArray("a0ff" + QByteArray(28, '1')) << true
                                 << QByteArray("0055" + QByteArray(28, '1')) << QString();
        // The letters a to f count as 0 to 5, so the digits 0123456789abcdef are read as
        // 0123456789012345.
        QTest::newRow("lower hex") << QByteArray("0123456789abcdef0123456789abcdef") << true
                                   << QByteArray("0123456789012345" "0123456789012345") << QString();
        QTest::newRow("upper same as lower") << QByteArray("0123456789ABCDEF0123456789ABCDEF") << true
                                             << QByteArray("0123456789012345" "0123456789012345") << QString();
        QTest::newRow("white space skipped") << QByteArray(" 0011 2233\t44556677\n8899001122334455 ") << true
                                             << kDigitKeyText << QString();
        // Digits are taken in pairs; the 33rd has no partner and yields no byte.
        QTest::newRow("33 digits, last ignored") << QByteArray(kDigitKeyText + "7") << true << kDigitKeyText << QString();
        // 31 digits make 15 whole bytes, hence the 120 bits in the message.
        QTest::newRow("31 digits") << kDigitKeyText.left(31) << true << QByteArray()
                                   << "Invalid key size, expected 128 got 120!";
        // Extra whole bytes are refused, not cut off: 64 digits are 32 bytes, or 256 bits.
        QTest::newRow("64 digits") << QByteArray(kDigitKeyText + kDigitKeyText) << true << QByteArray()
                                   << "Invalid key size, expected 128 got 256!";
        // The two places of a pair are tested apart, as a check on just one of them would let the
        // other through.
        QTest::newRow("g in first place") << QByteArray("g0" + kDigitKeyText.mid(2)) << true << QByteArray()
                                          << "Encryption key contains non-hexadecimal character";
        QTest::newRow("G in second place") << QByteArray("0G" + kDigitKeyText.mid(2)) << true << QByteArray()
                                           << "Encryption key contains non-hexadecimal character";
        QTest::newRow("method not enabled") << kDigitKeyText << false << QByteArray()
                                            << "Only AES128 encryption mode supported";
    }

    void keyText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            auto factory = factoryFor(text, enabled);
            QVERIFY2(error.isEmpty(), "accepted a key that must be refused");
            // The key is checked through what it encrypts.
            const QString path = newFile(QByteArray("01234567") + QByteArray(40, 'x'));
            // The file holds the nonce "01234567" and 40 bytes of "x" as ciphertext. Reading
            // decrypts them, and since counter mode is an XOR with the keystream, the reference
            // gets the same result by applying crypt() to them.
            auto file = open(*factory, path);
            QByteArray plain(40, '\0');
            QCOMPARE(file->read(plain.data(), 40, 0), 40u);
            const QByteArray expected = ctrref::crypt(QByteArray::fromHex(bytes), "01234567", 0, QByteArray(40, 'x'));
            QCOMPARE(plain, expected);
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void counterMode_data()
    {
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<int>("length");
        QTest::newRow("start") << quint64(0) << 100;
        // Offset 37 lies in block 2, since 37 is 2 times 16 plus 5, so the first 5 keystream bytes
        // of that block must be skipped.
        QTest::newRow("inside a block") << quint64(37) << 10;
        // Takes the last byte of block 0 and the first of block 1.
        QTest::newRow("across a block") << quint64(15) << 2;
        QTest::newRow("whole block") << quint64(16) << 16;
        QTest::newRow("across 64 KiB") << quint64(65530) << 20;
        QTest::newRow("several 64 KiB chunks") << quint64(3 * 65536 - 5) << 200000;
        // The block number here is 2 to the power 36, which does not fit in 32 bits; a narrower
        // counter would give other bytes.
        QTest::newRow("far offset") << (quint64(1) << 40) + 9 << 1000;
    }

    void counterMode()
    {
        QFETCH(quint64, offset);
        QFETCH(int, length);
        auto factory = factoryFor(kDigitKeyText);
        // The cast gives access to the parsed key, so the encryptor can be tested without a file
        // around it.
        const auto *aes = dynamic_cast<AesEncryptorFactory *>(factory.get());
        QVERIFY(aes);
        // None of the bytes may be zero, because a QByteArray made from a literal ends at the
        // first one.
        const QByteArray nonce = "\x10\x32\x54\x76\x98\xba\xdc\xfe";
        AesEncryptor encryptor(aes->key, reinterpret_cast<const unsigned char *>(nonce.constData()));
        const QByteArray data = randomBytes(length);
        const QByteArray expected = ctrref::crypt(kDigitKey, nonce, offset, data);

        // Fresh state, at the offset in one call.
        QByteArray out(length, '\0');
        encryptor.crypt(reinterpret_cast<const unsigned char *>(data.constData()), offset, length,
                        reinterpret_cast<unsigned char *>(out.data()));
        QCOMPARE(out, expected);

        // Again after a jump elsewhere, in uneven sequential pieces, in place.
        QByteArray scratch(7, '\0');
        // Moves the encryptor away from the tested offset, so the next call must find its place
        // again and not continue from a remembered one.
        encryptor.crypt(reinterpret_cast<unsigned char *>(scratch.data()), 3, 7,
                        reinterpret_cast<unsigned char *>(scratch.data()));
        QByteArray inPlace = data;
        int done = 0;
        int piece = 1;
        // Pieces grow as 1, 4, 13, 40 and so on, cut at the end: a length of 100 gives 1, 4, 13,
        // 40 and 42. Most do not end on a block boundary, so a partly used block has to carry
        // over. Input and output are the same buffer.
        while (done < length) {
            const int n = qMin(piece, length - done);
            auto *p = reinterpret_cast<unsigned char *>(inPlace.data()) + done;
            encryptor.crypt(p, offset + quint64(done), n, p);
            done += n;
            piece = piece * 3 + 1;
        }
        QCOMPARE(inPlace, expected);
    }

    void storageFileHeader_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("keepsNonce");
        QTest::newRow("empty file") << 0 << false;
        // Too short to hold a nonce, so the file counts as empty and its bytes are replaced by a
        // full header of 8.
        QTest::newRow("5 bytes") << 5 << false;
        QTest::newRow("exactly a header") << 8 << true;
        QTest::newRow("header and content") << 30 << true;
    }

    void storageFileHeader()
    {
        QFETCH(int, existing);
        QFETCH(bool, keepsNonce);
        auto factory = factoryFor(kDigitKeyText);
        const QByteArray before = randomBytes(existing);
        const QString path = newFile(before);
        {
            // The scope closes the file before its bytes are read back. Opening it and asking for
            // the size is enough for a missing header to be written.
            auto file = open(*factory, path);
            QCOMPARE(file->size(), quint64(qMax(0, existing - 8)));
        }
        const QByteArray after = readAll(path);
        QCOMPARE(after.size(), qMax(8, existing));
        // A complete header must survive, or the content behind it would no longer decrypt.
        // Otherwise the old bytes must be gone; an empty file has none to compare.
        if (keepsNonce)
            QCOMPARE(after, before);
        else
            QVERIFY(after.left(qMin(existing, 8)) != before.left(qMin(existing, 8)) || existing == 0);
    }

    void readWriteThroughFormat()
    {
        auto factory = factoryFor(kDigitKeyText);
        const QString path = newFile({});
        const QByteArray data = randomBytes(200000);
        {
            auto file = open(*factory, path);
            QCOMPARE(file->write(data.constData(), 100000, 0), 100000u);
            QCOMPARE(file->write(data.constData() + 100000, 100000, 100000), 100000u);
            QCOMPARE(file->size(), 200000u);

            QByteArray back(200000, '\0');
            QCOMPARE(file->read(back.data(), 200000, 0), 200000u);
            QCOMPARE(back, data);
            // Across the end: only what exists; at the end: nothing.
            QByteArray tail(100, '\0');
            // 100 bytes are asked for at 199950 of 200000, so 50 come back; a read at the very end
            // gives 0 and no error.
            QCOMPARE(file->read(tail.data(), 100, 199950), 50u);
            QCOMPARE(tail.left(50), data.right(50));
            QCOMPARE(file->read(tail.data(), 10, 200000), 0u);
        }
        const QByteArray stored = readAll(path);
        // The nonce is the only overhead: the ciphertext is as long as the content.
        QCOMPARE(stored.size(), 8 + 200000);
        QCOMPARE(ctrref::decryptStorageFile(path, kDigitKey), data);
    }

    // Gaps made by writing past the end or growing the file read as zeros,
    // also for an independent reader of the storage file.
    void gapsReadAsZeros_data()
    {
        QTest::addColumn<bool>("byTruncate");
        QTest::newRow("write past the end") << false;
        QTest::newRow("extending truncate") << true;
    }

    // The gap runs from 4 to 70000. Its zeros have to be encrypted like other content, because a
    // hole of raw zeros in the storage file would decrypt to keystream. The buffer starts out
    // filled with "x", so the zeros must come from the read.
    void gapsReadAsZeros()
    {
        QFETCH(bool, byTruncate);
        auto factory = factoryFor(kDigitKeyText);
        const QString path = newFile({});
        QByteArray expected = "head";
        {
            auto file = open(*factory, path);
            file->write("head", 4, 0);
            if (byTruncate) {
                file->truncate(70000);
                expected.append(QByteArray(70000 - 4, '\0'));
            } else {
                file->write("tail", 4, 70000);
                expected.append(QByteArray(70000 - 4, '\0')).append("tail");
            }
            QByteArray back(expected.size(), 'x');
            QCOMPARE(file->read(back.data(), back.size(), 0), quint64(expected.size()));
            QCOMPARE(back, expected);
        }
        QCOMPARE(ctrref::decryptStorageFile(path, kDigitKey), expected);
    }

    void truncateToZeroRenewsNonce()
    {
        // New content after emptying must not be encrypted with the old
        // keystream: the old plaintext would follow from the two ciphertexts.
        auto factory = factoryFor(kDigitKeyText);
        const QString path = newFile({});
        auto file = open(*factory, path);
        const QByteArray plain(64, 'A');
        file->write(plain.constData(), plain.size(), 0);
        const QByteArray before = readAll(path);
        file->truncate(0);
        QCOMPARE(file->size(), 0u);
        const QByteArray header = readAll(path);
        // Emptying leaves just a header, and already a new one, before any content is written.
        QCOMPARE(header.size(), 8);
        QVERIFY(header != before.left(8));
        file->write(plain.constData(), plain.size(), 0);
        // The same plaintext at the same place must encrypt differently, which shows that the new
        // nonce is really in use.
        QVERIFY(readAll(path).mid(8) != before.mid(8));
        QCOMPARE(ctrref::decryptStorageFile(path, kDigitKey), plain);
        // Shrinking to anything but zero frees positions that this nonce
        // has used: the shorter content goes under a nonce of its own, in
        // place of the file once committed.
        const QByteArray full = readAll(path);
        file->truncate(5);
        // Until the commit the storage file keeps its old bytes, while the open file already
        // answers with the new size.
        QCOMPARE(readAll(path), full);
        QCOMPARE(file->size(), 5u);
        // Puts the 5 bytes under their new nonce at the path; only now does the storage file
        // change.
        file->commit();
        QVERIFY(readAll(path).left(8) != full.left(8));
        QCOMPARE(ctrref::decryptStorageFile(path, kDigitKey), plain.left(5));
    }

    void readsBesideOneAnother()
    {
        // Reads of one file run in parallel, each with a cipher state of its
        // own, while a writer empties the file (a new nonce) and fills it
        // with the next version: every read sees nothing or one whole
        // version, never bytes decrypted under another nonce.
        auto factory = factoryFor(kDigitKeyText);
        const QString path = newFile({});
        auto file = open(*factory, path);
        const int length = 300000;
        const QVector<QByteArray> versions = {randomBytes(length), randomBytes(length), randomBytes(length)};
        QCOMPARE(file->write(versions[0].constData(), length, 0), quint64(length));
        QByteArray back(length, '\0');
        QCOMPARE(file->read(back.data(), length, 0), quint64(length));
        // The state the first read left behind belongs to the old nonce.
        file->truncate(0);
        // The encryptor that served the read above was made for the old nonce; reusing it now
        // would return garbage.
        QCOMPARE(file->write(versions[1].constData(), length, 0), quint64(length));
        QCOMPARE(file->read(back.data(), length, 0), quint64(length));
        QCOMPARE(back, versions[1]);

        std::atomic<bool> writing{true};
        std::atomic<int> wrong{0};
        // Notes failures in a counter instead of using QCOMPARE, which would only return from this
        // lambda. The counter is judged on the main thread after the joins.
        auto reader = [&](quint32 seed) {
            QRandomGenerator random(seed);
            QByteArray buffer(length, '\0');
            // On until the writer is done and at least one read found content.
            int whole = 0;
            while (writing.load() || whole == 0) {
                // The offset is at most length - 1 and the count at least 1 and at most length -
                // offset, so the range stays inside a full version.
                const int offset = random.bounded(length);
                const int count = 1 + random.bounded(length - offset);
                const quint64 n = file->read(buffer.data(), quint64(count), quint64(offset));
                // The file was empty between truncate and write, which is an allowed sight and
                // proves nothing.
                if (n == 0)
                    continue;
                const QByteArray got = buffer.left(int(n));
                // A short read counts as wrong, because a version is expected to appear whole. A
                // full one must match the same range of a single version, so a mix of two fails
                // too.
                bool known = n == quint64(count);
                if (known) {
                    known = false;
                    for (const QByteArray &v : versions)
                        known = known || got == v.mid(offset, count);
                }
                if (known)
                    ++whole;
                else
                    ++wrong;
            }
        };
        std::vector<std::thread> readers;
        for (quint32 t = 0; t < 4; ++t)
            readers.emplace_back(reader, t + 1);
        // Each round empties and refills the file while the readers run; emptying renews the
        // nonce, so readers keep meeting a changed one.
        for (int round = 0; round < 60; ++round) {
            file->truncate(0);
            const QByteArray &next = versions[round % versions.size()];
            QCOMPARE(file->write(next.constData(), length, 0), quint64(length));
        }
        // Set after the last write, so a reader that has found no content yet will still meet a
        // full file and can finish.
        writing = false;
        for (auto &t : readers)
            t.join();
        QCOMPARE(wrong.load(), 0);
        // The last round is 59, and 59 modulo 3 is 2, so the third version must be what remains.
        QCOMPARE(ctrref::decryptStorageFile(path, kDigitKey), versions[59 % versions.size()]);
    }

    void filesNeverShareKeystream()
    {
        auto factory = factoryFor(kDigitKeyText);
        const QByteArray plain(4096, 'A');
        const QString a = newFile({});
        const QString b = newFile({});
        // The temporary file object is destroyed at the end of the statement, so the storage file
        // is closed before it is read.
        open(*factory, a)->write(plain.constData(), plain.size(), 0);
        open(*factory, b)->write(plain.constData(), plain.size(), 0);
        const QByteArray sa = readAll(a);
        const QByteArray sb = readAll(b);
        QVERIFY(sa.left(8) != sb.left(8));
        // Equal plaintext under one key gives equal ciphertext exactly when the keystream is the
        // same.
        QVERIFY(sa.mid(8) != sb.mid(8));
        QCOMPARE(ctrref::decryptStorageFile(a, kDigitKey), plain);
        QCOMPARE(ctrref::decryptStorageFile(b, kDigitKey), plain);
    }

    // A gap that the disk cannot hold is refused before anything is written,
    // whether the storage can reserve space or only tell what is free.
    void gapThatCannotFitIsRefused_data()
    {
        QTest::addColumn<bool>("canReserve");
        QTest::addColumn<bool>("byTruncate");
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<int>("error");
        const quint64 tebibyte = quint64(1) << 40;
        QTest::newRow("write, reserving") << true << false << tebibyte << ENOSPC;
        QTest::newRow("write, free space only") << false << false << tebibyte << ENOSPC;
        QTest::newRow("truncate, reserving") << true << true << tebibyte << ENOSPC;
        QTest::newRow("truncate, free space only") << false << true << tebibyte << ENOSPC;
        // Ten bytes at 4 below the largest signed 64-bit offset would end past it. The disk is too
        // small as well, but the answer must be EFBIG, not ENOSPC.
        QTest::newRow("past the largest file") << true << false << quint64(std::numeric_limits<qint64>::max() - 4)
                                               << EFBIG;
    }

    void gapThatCannotFitIsRefused()
    {
        QFETCH(bool, canReserve);
        QFETCH(bool, byTruncate);
        QFETCH(quint64, offset);
        QFETCH(int, error);
        auto factory = factoryFor(kDigitKeyText);
        auto disk = std::make_unique<SmallDisk>(1 << 20, canReserve);
        // The file owns the disk from the next line on; this pointer is good as long as the file
        // lives.
        SmallDisk *raw = disk.get();
        EncryptedFile file(*factory, std::move(disk));
        QCOMPARE(file.write("head", 4, 0), 4u);
        const QByteArray before = raw->data;
        const int writesBefore = raw->writes;
        QCOMPARE(errorOf([&] {
                     if (byTruncate)
                         file.truncate(offset);
                     else
                         file.write("0123456789", 10, offset);
                 }),
                 error);
        // Comparing the data alone would miss a fill that was started and then undone, so the
        // number of write calls must be unchanged too.
        QCOMPARE(raw->writes, writesBefore);
        QCOMPARE(raw->data, before);
    }

    void failedFillLeavesOldSize_data()
    {
        QTest::addColumn<bool>("stop");
        // The disk fills up under the fill (another writer took the room).
        QTest::newRow("disk full half-way") << false;
        // The drive stops while the fill runs: it gives way at once.
        QTest::newRow("stop half-way") << true;
    }

    void failedFillLeavesOldSize()
    {
        QFETCH(bool, stop);
        auto factory = factoryFor(kDigitKeyText);
        // 1 GiB, so the check made in advance lets the gap of about 16 MiB pass and the failure
        // comes during the fill.
        auto disk = std::make_unique<SmallDisk>(1 << 30);
        SmallDisk *raw = disk.get();
        std::atomic<bool> stopping{false};
        EncryptedFile file(*factory, std::move(disk));
        file.setCancelFlag(&stopping);
        QCOMPARE(file.write("head", 4, 0), 4u);
        const QByteArray before = raw->data;
        const int writesBefore = raw->writes;
        raw->onWrite = [&] {
            // The counter is raised before the hook runs, so this is the third write of the fill.
            // With stop set, that write still succeeds and the flag must be noticed afterwards;
            // otherwise the capacity drops to the present size and a write at the end finds no
            // room.
            if (raw->writes == writesBefore + 3) {
                if (stop)
                    stopping = true;
                else
                    raw->capacity = std::uint64_t(raw->data.size());
            }
        };
        QCOMPARE(errorOf([&] { file.write("tail", 4, 1 << 24); }), stop ? EINTR : ENOSPC);
        // What the fill had already stored must be cut off again, back to the 12 bytes of nonce
        // and "head".
        QCOMPARE(raw->data, before);
        QCOMPARE(file.size(), 4u);
        // A limit on the calls, so a fill that ignores the failure and runs through the whole gap
        // is caught.
        QVERIFY2(raw->writes < writesBefore + 10, "the fill went on after it failed");
    }

    void shortWriteIsReported()
    {
        // The caller is told what went in, and the size ends right there.
        auto factory = factoryFor(kDigitKeyText);
        // Room for the nonce and 150000 bytes of content, so the write below is cut short at
        // exactly that count.
        auto disk = std::make_unique<SmallDisk>(8 + 150000);
        SmallDisk *raw = disk.get();
        EncryptedFile file(*factory, std::move(disk));
        const QByteArray data = randomBytes(200000);
        QCOMPARE(file.write(data.constData(), data.size(), 0), 150000u);
        QCOMPARE(file.size(), 150000u);
        QCOMPARE(ctrref::crypt(kDigitKey, raw->data.left(8), 0, raw->data.mid(8)), data.left(150000));
        // Now not one byte fits, so the answer is an error instead of a short count, and the size
        // stays.
        QCOMPARE(errorOf([&] { file.write(data.constData(), 10, 150000); }), ENOSPC);
        QCOMPARE(file.size(), 150000u);
    }

    void headerWaitsForRoom()
    {
        // A new file on a full disk: its writes answer ENOSPC, not a lasting
        // failure, and the nonce is written once there is room.
        auto factory = factoryFor(kDigitKeyText);
        auto disk = std::make_unique<SmallDisk>(0);
        SmallDisk *raw = disk.get();
        EncryptedFile file(*factory, std::move(disk));
        // With a capacity of 0 the header cannot be stored, yet opening, asking the size and
        // reading must work as for an empty file.
        QCOMPARE(file.size(), 0u);
        char buffer[8];
        QCOMPARE(file.read(buffer, sizeof buffer, 0), 0u);
        QCOMPARE(errorOf([&] { file.write("data", 4, 0); }), ENOSPC);
        QCOMPARE(raw->data.size(), 0);
        raw->capacity = 1 << 20;
        QCOMPARE(file.write("data", 4, 0), 4u);
        // 8 bytes of nonce and 4 of content: the header was written along with the first write
        // that had room.
        QCOMPARE(raw->data.size(), 12);
        QCOMPARE(ctrref::crypt(kDigitKey, raw->data.left(8), 0, raw->data.mid(8)), QByteArray("data"));
    }

    void reservationIsRealOrRefused()
    {
        auto factory = factoryFor(kDigitKeyText);
        EncryptedFile refusing(*factory, std::make_unique<SmallDisk>(1 << 20, false));
        // Storage that cannot reserve must say so; silent success would promise space that may be
        // missing later.
        QVERIFY_EXCEPTION_THROWN(refusing.reserve(0, 4096), OperationNotSupported);
        EncryptedFile small(*factory, std::make_unique<SmallDisk>(1 << 20));
        QCOMPARE(errorOf([&] { small.reserve(0, 2 << 20); }), ENOSPC);
        small.reserve(0, 4096);
        // Reserving sets space aside but does not change the length that readers see.
        QCOMPARE(small.size(), 0u);
    }

    void unreadableFileFailsOnUse()
    {
        auto factory = factoryFor(kDigitKeyText);
        // Construction must not throw although the storage is unreadable; the error belongs to the
        // first use.
        EncryptedFile file(*factory, std::make_unique<BrokenFile>());
        char buffer[4];
        QVERIFY_EXCEPTION_THROWN(file.write("abcd", 4, 0), SysCallError);
        QVERIFY_EXCEPTION_THROWN(file.read(buffer, 4, 0), SysCallError);
        Driver driver(nullptr, factory.get());
        try {
            // The last argument is the missing file, so the driver must refuse before it touches
            // the buffer.
            driver.read(buffer, 4, 0, nullptr);
            QFAIL("read without a file succeeded");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString(e.what()), QStringLiteral("Invalid handle while reading"));
        }
    }

    void unreadableHeaderRefusesContent()
    {
        // A storage file whose header can be neither read nor made: the
        // factory gives no encryptor, and the open file, which still
        // exists, answers every read and write with EIO.
        auto factory = factoryFor(kDigitKeyText);
        BrokenFile broken;
        QVERIFY_EXCEPTION_THROWN(factory->buildEncryptor(broken), SysCallError);
        EncryptedFile file(*factory, std::make_unique<BrokenFile>());
        char buffer[4];
        // Covers reading and the ways of changing the content. Even a read of 0 bytes must fail,
        // so the encryptor has to be checked before the length.
        const QVector<std::function<void()>> uses = {
            [&] { file.read(buffer, 4, 0); },
            [&] { file.read(buffer, 0, 0); },
            [&] { file.write("abcd", 4, 0); },
            [&] { file.append("abcd", 4); },
            [&] { file.truncate(10); },
            [&] { file.extend(10); },
        };
        for (int i = 0; i < uses.size(); ++i) {
            try {
                uses[i]();
                QFAIL(qPrintable(QStringLiteral("use %1 of the content succeeded").arg(i)));
            } catch (const SysCallError &e) {
                // BrokenFile fails with EACCES, so EIO shows that the refusal comes from the
                // missing encryptor and not from the storage call itself.
                QVERIFY2(e.errorCode == EIO, qPrintable(QStringLiteral("use %1: %2").arg(i).arg(e.what())));
                QCOMPARE(QString(e.what()), QStringLiteral("Unable to encrypt data - encryptor not set up"));
            }
        }
    }

    void storagePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Both spellings of a path must lead to the same storage file, with one separator after
        // the storage folder.
        QTest::newRow("leading separator") << "/a/b" << "/store/a/b";
        QTest::newRow("no leading separator") << "a/b" << "/store/a/b";
        QTest::newRow("root") << "/" << "/store/";
    }

    void storagePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        Config config;
        config.storage = "/store";
        // No factory is needed, as only the mapping of the path is used.
        Driver driver(&config, nullptr);
        QCOMPARE(QString::fromStdString(driver.toStoragePath(path.toStdString())), expected);
    }

    void cleanupListRunsEveryActionOnce()
    {
        int first = 0;
        int second = 0;
        try {
            // The list is destroyed while the second exception is already on its way. An action
            // that throws then must be held back inside the list, or the program would terminate,
            // and it must not keep the other action from running.
            CleanupList list([&] { ++first; });
            list.add([&] { ++second; throw std::runtime_error("release failed"); });
            throw std::runtime_error("operation failed");
        } catch (const std::runtime_error &e) {
            // The caller has to see the error of the operation, not the one from the cleanup.
            QCOMPARE(QString(e.what()), QStringLiteral("operation failed"));
        }
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }
};

CORVANE_TEST_MAIN(FormatTest)
#include "tst_format.moc"
