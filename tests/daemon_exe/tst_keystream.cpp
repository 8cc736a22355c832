// What the storage folder shows an onlooker through a real mount: never the
// same keystream under two different contents, never content stored or
// served without encryption.

#include "CtrReference.h"
#include "MountFixture.h"
#include "TestMain.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The result is a temporary, so constData() on it holds only until the end of the full expression.
// A path used by several calls is kept in a named QByteArray.
QByteArray path8(const QString &p)
{
    return QFile::encodeName(p);
}

// Gives a marker text when the open fails, so an unreadable file cannot pass for an empty one in a
// comparison. Serves paths in the mount and in the storage folder alike.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Closes on scope exit, so a failed check cannot leave the mount busy.
struct Fd
{
    // Takes over the descriptor. A negative one from a failed open is accepted, and the caller
    // finds it by comparing with 0.
    explicit Fd(int f) : fd(f) {}
    ~Fd() { release(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    // Hands back the result of close so that a test can check it. Setting fd to -1 makes a second
    // call, or the destructor after it, do nothing and return 0.
    int release() { const int r = fd >= 0 ? ::close(fd) : 0; fd = -1; return r; }
    operator int() const { return fd; }
    int fd;
};

// Fills n / 4 whole 32-bit words first, then the odd bytes singly: for n = 10 the words cover
// bytes 0 to 7 and the loop sets 8 and 9. Random content makes an overwrite differ from what it
// replaces, without which reusedKeystreamAt() would have nothing to find.
QByteArray randomBytes(int n)
{
    QByteArray data(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), n / 4);
    for (int i = n / 4 * 4; i < n; ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// Where two storage states share a nonce, every position they both hold
// must hold the same ciphertext; else their XOR is the XOR of two plain
// texts. Returns the first position that breaks this, or -1.
qint64 reusedKeystreamAt(const QByteArray &a, const QByteArray &b)
{
    // The first 8 bytes of a storage file are its nonce. Different nonces mean different
    // keystreams, so such a pair needs no comparison, and a state shorter than 8 bytes has no
    // nonce to share.
    if (a.size() < 8 || b.size() < 8 || a.left(8) != b.left(8))
        return -1;
    // Bytes beyond the shorter state have no counterpart, which is why a pure append passes under
    // an unchanged nonce.
    const int common = qMin(a.size(), b.size());
    for (int i = 8; i < common; ++i) {
        // Counts from the start of the content, not of the storage file: a difference at byte 8
        // gives 0, which leaves -1 free to mean none.
        if (a[i] != b[i])
            return i - 8;
    }
    return -1;
}

bool setImmutable(const QString &path, bool on)
{
    // Read-only access is enough for the flag calls, and an immutable file could not be opened for
    // writing when the flag is to be cleared.
    const int fd = ::open(path8(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first and written back with one bit changed, so the file's other flags
    // survive. Either call fails where the file system has no such flags, and setting the bit also
    // needs the privilege for it.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Clears the flag again however the test ends, so the folder can go.
struct Immutable
{
    // Keeps whether the flag was really set, so a test can skip when it was not, and clear() then
    // leaves the file alone.
    explicit Immutable(const QString &p) : path(p), set(setImmutable(p, true)) {}
    ~Immutable() { clear(); }
    void clear()
    {
        if (set)
            setImmutable(path, false);
        set = false;
    }
    QString path;
    bool set;
};

} // namespace

// Each test function, and each data row, runs against its own mount made by init() and ended by
// cleanup(). The tests change files through the mount, d->m(), and look at the raw bytes in the
// storage folder, d->s().
class KeystreamTest : public QObject
{
    Q_OBJECT

public:
    enum Change {
        Overwrite,
        WholeOverwrite,
        ShrinkRegrow,
        ShrinkRemountRegrow,
        HoleFill,
        MappedWrite,
        DirectWrite,
        TwoDescriptors,
        SyncedSteps,
        Append,
        PastEnd,
        GapFilledBeforeClose,
    };
    // Also gives the enum the metatype that QTest needs to carry it in a data column.
    Q_ENUM(Change)

private:
    std::unique_ptr<MountFixture> d;
    // A fixture whose storage folder a remount goes on using.
    std::unique_ptr<MountFixture> m_first;

    // Starts a second daemon on the same storage folder. The old one is stopped first, and its
    // fixture moves to m_first instead of being destroyed. There is room for one earlier fixture,
    // so a second call in the same test would destroy the first. Mount paths must be built anew
    // afterwards, since d is another fixture.
    bool remount()
    {
        d->stop();
        const QString storage = d->storage;
        m_first = std::move(d);
        d = std::make_unique<MountFixture>(storage);
        return d->start();
    }

    // Raw bytes, nonce included, read past the mount.
    QByteArray stored(const QString &relative) const { return readAll(d->s(relative)); }

    // Succeeds only if the open, one full-length write and the close all do. The close counts
    // because a FUSE file system can report a failed store there. The mode matters only when flags
    // hold O_CREAT.
    bool writeFile(const QString &relative, const QByteArray &data, off_t offset, int flags)
    {
        Fd fd(::open(path8(d->m(relative)).constData(), flags | O_CLOEXEC, 0644));
        return fd >= 0 && ::pwrite(fd, data.constData(), size_t(data.size()), offset) == data.size()
            && fd.release() == 0;
    }

    // The storage folder holds these names and nothing else (no version
    // left behind).
    void checkStorageNames(const QStringList &names)
    {
        // Hidden entries are listed too, so a leftover with a dot name would show. Both lists are
        // sorted, so callers may give the names in any order.
        QStringList found = QDir(d->storage).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        found.sort();
        QStringList wanted = names;
        wanted.sort();
        QCOMPARE(found, wanted);
    }

private slots:
    void init()
    {
        if (!MountFixture::fuseAvailable())
            QSKIP("no FUSE device");
        d = std::make_unique<MountFixture>();
        QVERIFY2(d->start(), "mount failed");
        QVERIFY(d->isMounted());
    }

    void cleanup()
    {
        // d is null if init() skipped before making a fixture.
        if (d) {
            d->stop();
            QVERIFY(!d->isMounted());
            // Makes a clean daemon exit part of what every test checks.
            QCOMPARE(d->exitCode, 0);
        }
        // The current fixture goes before m_first, whose storage folder it may still be using.
        d.reset();
        m_first.reset();
    }

    // A storage file too short for a header, which the daemon may not
    // complete: its bytes are never shown as content, and nothing written
    // to it reaches the storage unencrypted.
    void unmadeHeaderAnswersEio()
    {
        // Five bytes, fewer than the 8 of the nonce.
        const QByteArray stored = "plain";
        {
            // Written straight into the storage folder, not through the mount. The inner scope
            // closes the file, and so flushes it, before it is made immutable.
            QFile f(d->s("short.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(stored), qint64(stored.size()));
        }
        // Unlike permission bits, this flag also stops a daemon that runs as root from writing the
        // file.
        Immutable immutable(d->s("short.txt"));
        if (!immutable.set)
            QSKIP("the storage file system cannot make a file immutable");

        // The drive shows it empty, so the kernel answers reads itself.
        Fd reader(::open(path8(d->m("short.txt")).constData(), O_RDONLY | O_CLOEXEC));
        QVERIFY(reader >= 0);
        char buffer[64];
        QCOMPARE(::pread(reader, buffer, sizeof buffer, 0), ssize_t(0));
        QCOMPARE(::open(path8(d->m("short.txt")).constData(), O_WRONLY | O_CLOEXEC), -1);

        // The file becomes writable while its refused state is still open:
        // a write joins that state and is refused as well.
        immutable.clear();
        Fd writer(::open(path8(d->m("short.txt")).constData(), O_RDWR | O_CLOEXEC));
        QVERIFY(writer >= 0);
        const QByteArray secret = "Salary review";
        errno = 0;
        QCOMPARE(::pwrite(writer, secret.constData(), size_t(secret.size()), 0), ssize_t(-1));
        QCOMPARE(errno, EIO);
        // The refused write must not show up in a later read either, for instance from the page
        // cache.
        QCOMPARE(::pread(writer, buffer, sizeof buffer, 0), ssize_t(0));
        // Growing the file is a change of its own and must be refused like the write.
        QCOMPARE(::ftruncate(writer, 100), -1);
        QCOMPARE(errno, EIO);
        QCOMPARE(writer.release(), 0);
        QCOMPARE(reader.release(), 0);
        // Still the five bytes put there at the start: neither refused call left a trace in the
        // storage.
        QCOMPARE(readAll(d->s("short.txt")), stored);

        // Once no open holds the refused state (the kernel lets it go after
        // close has returned), the file gets its header.
        const auto writeOnce = [&] {
            // Every attempt opens the file anew, as an old descriptor would keep the refused state
            // alive. Attempts write the same bytes at offset 0, so repeating one does not alter
            // the outcome.
            Fd again(::open(path8(d->m("short.txt")).constData(), O_RDWR | O_CLOEXEC));
            const bool written = again >= 0
                && ::pwrite(again, secret.constData(), size_t(secret.size()), 0) == ssize_t(secret.size());
            // release() stands first so that the descriptor is closed even when the write failed.
            return again.release() == 0 && written;
        };
        QTRY_VERIFY_WITH_TIMEOUT(writeOnce(), 20000);
        bool ok = false;
        // Decrypts the storage file without going through the daemon. An exact match also shows
        // that the old five bytes did not become part of the content.
        QCOMPARE(ctrref::decryptStorageFile(d->s("short.txt"), MountFixture::key(), &ok), secret);
        QVERIFY(ok);
        QVERIFY(!readAll(d->s("short.txt")).contains("Salary"));
    }

    // Snapshots of a storage file around each kind of change: where two of
    // them share a nonce, no position holds two different contents; where
    // stored bytes change, the nonce is a fresh one, and appends keep it.
    void changesNeverReuseKeystream_data()
    {
        QTest::addColumn<Change>("change");
        // True for the rows that only add content at positions the first snapshot does not hold.
        QTest::addColumn<bool>("keepsNonce");
        QTest::newRow("in-place overwrite") << Overwrite << false;
        QTest::newRow("whole file rewritten without truncation") << WholeOverwrite << false;
        QTest::newRow("shrink, then regrow") << ShrinkRegrow << false;
        QTest::newRow("shrink, remount, regrow") << ShrinkRemountRegrow << false;
        QTest::newRow("hole fill") << HoleFill << false;
        QTest::newRow("mapped write") << MappedWrite << false;
        QTest::newRow("direct write") << DirectWrite << false;
        QTest::newRow("two descriptors") << TwoDescriptors << false;
        QTest::newRow("overwrites with a sync after each") << SyncedSteps << false;
        QTest::newRow("append") << Append << true;
        QTest::newRow("write past the end") << PastEnd << true;
        QTest::newRow("gap filled before the close") << GapFilledBeforeClose << true;
    }

    void changesNeverReuseKeystream()
    {
        QFETCH(Change, change);
        QFETCH(bool, keepsNonce);
        const QString name = QStringLiteral("f.bin");
        // 65536 bytes, the length from which the offsets in the cases below are chosen.
        QByteArray expected = randomBytes(64 << 10);
        QVERIFY(writeFile(name, expected, 0, O_WRONLY | O_CREAT | O_TRUNC));
        QVector<QByteArray> shots{stored(name)};

        // Writes through a descriptor, keeping expected in step.
        const auto put = [&](int fd, const QByteArray &data, int offset) {
            // Mirrors the rule that a write past the end leaves zeros in between: offset 100000 on
            // 65536 bytes first appends 34464 zeros. A failed open needs no check of its own
            // before put(), since pwrite on a negative descriptor fails and put() returns false.
            if (expected.size() < offset)
                expected.append(QByteArray(offset - expected.size(), '\0'));
            expected.replace(offset, data.size(), data);
            return ::pwrite(fd, data.constData(), size_t(data.size()), offset) == data.size();
        };
        const QByteArray path = path8(d->m(name));
        switch (change) {
        case Overwrite: {
            Fd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
            QVERIFY(put(fd, randomBytes(4096), 8192));
            QCOMPARE(fd.release(), 0);
            break;
        }
        case WholeOverwrite: {
            // Without O_TRUNC the old content is still in place, so all 65536 positions are
            // overwritten rather than written to an emptied file.
            Fd fd(::open(path.constData(), O_WRONLY | O_CLOEXEC));
            QVERIFY(put(fd, randomBytes(expected.size()), 0));
            QCOMPARE(fd.release(), 0);
            break;
        }
        case ShrinkRegrow:
        case ShrinkRemountRegrow: {
            Fd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
            // Cuts the content to 1000 bytes; the regrowth then writes 1000 to 5999. Those
            // positions are gone from the second snapshot but held other bytes in the first, so
            // reusing the first nonce would repeat its keystream there.
            QCOMPARE(::ftruncate(fd, 1000), 0);
            expected.truncate(1000);
            QCOMPARE(fd.release(), 0);
            shots << stored(name);
            // The new daemon process remembers nothing of the longer file, so the rule has to hold
            // from what the storage folder alone can tell.
            if (change == ShrinkRemountRegrow)
                QVERIFY2(remount(), "remount failed");
            // Built again from d, because path may belong to the mount that was stopped.
            Fd again(::open(path8(d->m(name)).constData(), O_RDWR | O_CLOEXEC));
            QVERIFY(put(again, randomBytes(5000), 1000));
            QCOMPARE(again.release(), 0);
            break;
        }
        case HoleFill: {
            Fd fd(::open(path.constData(), O_WRONLY | O_CLOEXEC));
            // Grows the file to 135168 bytes with a gap from 65536 to 131071. Closing stores that
            // gap as zeros, so the later write at 81920 changes content already stored, unlike in
            // GapFilledBeforeClose.
            QVERIFY(put(fd, randomBytes(4096), 128 << 10));
            QCOMPARE(fd.release(), 0);
            shots << stored(name);
            Fd again(::open(path.constData(), O_WRONLY | O_CLOEXEC));
            QVERIFY(put(again, randomBytes(4096), 80 << 10));
            QCOMPARE(again.release(), 0);
            break;
        }
        case MappedWrite: {
            // A shared writable mapping needs a descriptor open for both reading and writing.
            Fd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
            void *map = ::mmap(nullptr, size_t(expected.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            QVERIFY(map != MAP_FAILED);
            const QByteArray data = randomBytes(1000);
            std::memcpy(static_cast<char *>(map) + 12345, data.constData(), size_t(data.size()));
            expected.replace(12345, data.size(), data);
            // Waits until the changed page has been written back. Such a change reaches the daemon
            // from the page cache, not from a write call of this program.
            QCOMPARE(::msync(map, size_t(expected.size()), MS_SYNC), 0);
            QCOMPARE(::munmap(map, size_t(expected.size())), 0);
            QCOMPARE(fd.release(), 0);
            break;
        }
        case DirectWrite: {
            // Goes past the page cache, which is why the buffer, the offset and the length are all
            // multiples of 4096.
            Fd fd(::open(path.constData(), O_RDWR | O_DIRECT | O_CLOEXEC));
            if (fd < 0 && errno == EINVAL)
                QSKIP("no direct I/O here");
            QVERIFY(fd >= 0);
            void *memory = nullptr;
            QCOMPARE(::posix_memalign(&memory, 4096, 4096), 0);
            // Frees the buffer also when a failed check returns from the test early.
            std::unique_ptr<void, void (*)(void *)> buffer(memory, ::free);
            const QByteArray data = randomBytes(4096);
            std::memcpy(memory, data.constData(), 4096);
            expected.replace(4096, data.size(), data);
            QCOMPARE(::pwrite(fd, memory, 4096, 4096), ssize_t(4096));
            QCOMPARE(fd.release(), 0);
            break;
        }
        case TwoDescriptors: {
            Fd first(::open(path.constData(), O_RDWR | O_CLOEXEC));
            Fd second(::open(path.constData(), O_RDWR | O_CLOEXEC));
            QVERIFY(put(first, randomBytes(100), 0));
            QVERIFY(put(second, randomBytes(100), 30000));
            QCOMPARE(first.release(), 0);
            // Taken while the second descriptor is still open, with its next write to come. This
            // state is compared with those before and after it.
            shots << stored(name);
            QVERIFY(put(second, randomBytes(100), 500));
            QCOMPARE(second.release(), 0);
            break;
        }
        case SyncedSteps: {
            Fd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
            // Writes 0 to 511, 1000 to 1511 and 2000 to 2511. With the snapshots before and after
            // the loop this gives five states, so ten pairs to compare.
            for (int step = 0; step < 3; ++step) {
                QVERIFY(put(fd, randomBytes(512), step * 1000));
                QCOMPARE(::fsync(fd), 0);
                shots << stored(name);
            }
            QCOMPARE(fd.release(), 0);
            break;
        }
        case Append: {
            // The kernel picks the end of the file as the position. put() is not used, as on Linux
            // pwrite ignores its offset under O_APPEND.
            Fd fd(::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
            const QByteArray data = randomBytes(3000);
            QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
            expected.append(data);
            QCOMPARE(fd.release(), 0);
            break;
        }
        case PastEnd: {
            Fd fd(::open(path.constData(), O_WRONLY | O_CLOEXEC));
            // Leaves a gap from 65536 to 99999. The first snapshot holds nothing there or beyond,
            // so no stored byte changes and the nonce may stay.
            QVERIFY(put(fd, randomBytes(4096), 100000));
            QCOMPARE(fd.release(), 0);
            break;
        }
        case GapFilledBeforeClose: {
            // Nothing was stored in the gap yet: filling it changes no
            // stored byte.
            Fd fd(::open(path.constData(), O_RDWR | O_CLOEXEC));
            QVERIFY(put(fd, randomBytes(100), 100000));
            // Fills 70000 to 89999, wholly inside the gap that the write before it opened.
            QVERIFY(put(fd, randomBytes(20000), 70000));
            QByteArray back(expected.size(), '\0');
            // Reads through the same descriptor before the close, when the content must already be
            // complete, zeros in the rest of the gap included.
            QCOMPARE(::pread(fd, back.data(), size_t(back.size()), 0), ssize_t(expected.size()));
            QCOMPARE(back, expected);
            QCOMPARE(fd.release(), 0);
            break;
        }
        }
        shots << stored(name);

        QCOMPARE(readAll(d->m(name)), expected);
        bool ok = false;
        QCOMPARE(ctrref::decryptStorageFile(d->s(name), MountFixture::key(), &ok), expected);
        QVERIFY(ok);
        // Compares all pairs, not just neighbours, since a return to an earlier nonce would be
        // reuse as well.
        for (int i = 0; i < shots.size(); ++i) {
            for (int j = i + 1; j < shots.size(); ++j) {
                const qint64 at = reusedKeystreamAt(shots[i], shots[j]);
                QVERIFY2(at < 0, qPrintable(QStringLiteral("states %1 and %2 share keystream at %3").arg(i).arg(j).arg(at)));
            }
        }
        if (keepsNonce) {
            for (const QByteArray &shot : shots)
                QCOMPARE(shot.left(8), shots.first().left(8));
        } else {
            // Only the last state must differ from the first. One in between may still share the
            // first nonce, as after the growing write in HoleFill.
            QVERIFY(shots.last().left(8) != shots.first().left(8));
        }
        checkStorageNames({name});
    }

    // The changed content follows the file's name as it is when the change
    // is stored, and a removed file is not brought back by it.
    void changedFileRenamedOrRemoved_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("moveFolder");
        QTest::newRow("file renamed") << false << false;
        QTest::newRow("folder renamed") << false << true;
        QTest::newRow("file removed") << true << false;
    }

    void changedFileRenamedOrRemoved()
    {
        QFETCH(bool, remove);
        QFETCH(bool, moveFolder);
        QVERIFY(QDir().mkpath(d->m("dir")));
        const QByteArray before = randomBytes(20000);
        QVERIFY(writeFile("dir/a", before, 0, O_WRONLY | O_CREAT | O_TRUNC));
        // The state before the change, for the keystream comparison at the end.
        const QByteArray original = stored("dir/a");
        Fd fd(::open(path8(d->m("dir/a")).constData(), O_RDWR | O_CLOEXEC));
        QVERIFY(fd >= 0);
        const QByteArray change = randomBytes(3000);
        // Overwrites 5000 to 7999 and leaves the descriptor open, so the rename or removal below
        // happens while the change may still be waiting to be stored.
        QCOMPARE(::pwrite(fd, change.constData(), size_t(change.size()), 5000), ssize_t(change.size()));
        QByteArray expected = before;
        expected.replace(5000, change.size(), change);
        QString now = QStringLiteral("dir/a");
        if (remove) {
            QVERIFY(QFile::remove(d->m("dir/a")));
        } else if (moveFolder) {
            QCOMPARE(::rename(path8(d->m("dir")).constData(), path8(d->m("moved")).constData()), 0);
            now = QStringLiteral("moved/a");
        } else {
            QCOMPARE(::rename(path8(d->m("dir/a")).constData(), path8(d->m("dir/b")).constData()), 0);
            now = QStringLiteral("dir/b");
        }
        // Forces the store only after the name has changed or gone.
        QCOMPARE(::fsync(fd), 0);
        QByteArray back(expected.size(), '\0');
        // An open descriptor goes on giving the changed content, also when its file has been
        // removed.
        QCOMPARE(::pread(fd, back.data(), size_t(back.size()), 0), ssize_t(expected.size()));
        QCOMPARE(back, expected);
        QCOMPARE(fd.release(), 0);
        if (remove) {
            // Hidden entries count too, so neither the removed file nor a leftover version of it
            // may be there.
            QVERIFY(QDir(d->storage + "/dir").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
            return;
        }
        QCOMPARE(readAll(d->m(now)), expected);
        QCOMPARE(ctrref::decryptStorageFile(d->s(now), MountFixture::key()), expected);
        QVERIFY(reusedKeystreamAt(original, stored(now)) < 0);
        // The folder must hold the file's present name alone: for dir/b the list is just b, with
        // no old name and no extra version.
        QCOMPARE(QDir(QFileInfo(d->s(now)).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{now.section('/', -1)});
    }

    // Readers of a file that one writer keeps changing in place see whole
    // blocks of one write each, also while the changes wait in the next
    // version and while that one takes the stored file's place.
    void readersBesideChanges()
    {
        const int blocks = 64;
        const int block = 4096;
        QVERIFY(writeFile("r.bin", QByteArray(blocks * block, 'a'), 0, O_WRONLY | O_CREAT | O_TRUNC));
        std::atomic<bool> writing{true};
        std::atomic<int> torn{0};
        std::atomic<int> reads{0};
        const auto reader = [&](quint32 seed) {
            QRandomGenerator random(seed);
            // Direct reads go to the daemon instead of being answered from the page cache.
            const int fd = ::open(path8(d->m("r.bin")).constData(), O_RDONLY | O_DIRECT | O_CLOEXEC);
            void *memory = nullptr;
            if (fd < 0 || ::posix_memalign(&memory, 4096, size_t(block)) != 0) {
                // Failures are counted in torn and judged after the join, so the reader threads
                // make no QTest checks themselves.
                ++torn;
                return;
            }
            auto *bytes = static_cast<const char *>(memory);
            // Goes on until the writer is done and the four threads together have made at least
            // 100 reads, so a fast writer cannot leave the test without readings.
            while (writing.load() || reads.load() < 100) {
                const off_t at = off_t(random.bounded(blocks)) * block;
                if (::pread(fd, memory, size_t(block), at) != block) {
                    ++torn;
                    break;
                }
                // Each write fills a block with a single value, so two values in one block mean a
                // mix of two writes. Which value it is does not matter here.
                for (int i = 1; i < block; ++i) {
                    if (bytes[i] != bytes[0]) {
                        ++torn;
                        break;
                    }
                }
                ++reads;
            }
            ::free(memory);
            ::close(fd);
        };
        std::vector<std::thread> readers;
        for (quint32 t = 0; t < 4; ++t)
            readers.emplace_back(reader, t + 1);
        QByteArray expected(blocks * block, 'a');
        {
            Fd fd(::open(path8(d->m("r.bin")).constData(), O_RDWR | O_DIRECT | O_CLOEXEC));
            void *memory = nullptr;
            QVERIFY(fd >= 0);
            QCOMPARE(::posix_memalign(&memory, 4096, size_t(block)), 0);
            std::unique_ptr<void, void (*)(void *)> buffer(memory, ::free);
            QRandomGenerator random(99);
            for (int write = 0; write < 300; ++write) {
                const int at = random.bounded(blocks);
                // Runs through b to u, so no write repeats the a of the starting content.
                const char value = char('b' + write % 20);
                std::memset(memory, value, size_t(block));
                QCOMPARE(::pwrite(fd, memory, size_t(block), off_t(at) * block), ssize_t(block));
                expected.replace(at * block, block, QByteArray(block, value));
                // Syncs after writes 29, 59 and so on up to 299, ten times in all, so that stores
                // happen while the readers are busy.
                if (write % 30 == 29)
                    QCOMPARE(::fsync(fd), 0);
            }
            QCOMPARE(fd.release(), 0);
        }
        // Has to come before the joins, because the readers loop for as long as it is true.
        writing = false;
        for (auto &t : readers)
            t.join();
        QCOMPARE(torn.load(), 0);
        QCOMPARE(readAll(d->m("r.bin")), expected);
        QCOMPARE(ctrref::decryptStorageFile(d->s("r.bin"), MountFixture::key()), expected);
    }
};

// The moc include after it is needed because the Q_OBJECT class is defined in this .cpp file, and
// it must follow the class.
CORVANE_TEST_MAIN(KeystreamTest)
#include "tst_keystream.moc"
