// What the storage folder shows an onlooker through a real mount: never the
// same keystream under two different contents, never content stored or
// served without encryption.

#include "CtrReference.h"
#include "MountFixture.h"
#include "TestMain.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QByteArray path8(const QString &p)
{
    return QFile::encodeName(p);
}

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
    explicit Fd(int f) : fd(f) {}
    ~Fd() { release(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int release() { const int r = fd >= 0 ? ::close(fd) : 0; fd = -1; return r; }
    operator int() const { return fd; }
    int fd;
};

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(path8(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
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

class KeystreamTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MountFixture> d;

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
        if (d) {
            d->stop();
            QVERIFY(!d->isMounted());
            QCOMPARE(d->exitCode, 0);
        }
        d.reset();
    }

    // A storage file too short for a header, which the daemon may not
    // complete: its bytes are never shown as content, and nothing written
    // to it reaches the storage unencrypted.
    void unmadeHeaderAnswersEio()
    {
        const QByteArray stored = "plain";
        {
            QFile f(d->s("short.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(stored), qint64(stored.size()));
        }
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
        QCOMPARE(::pread(writer, buffer, sizeof buffer, 0), ssize_t(0));
        QCOMPARE(::ftruncate(writer, 100), -1);
        QCOMPARE(errno, EIO);
        QCOMPARE(writer.release(), 0);
        QCOMPARE(reader.release(), 0);
        QCOMPARE(readAll(d->s("short.txt")), stored);

        // Once no open holds the refused state (the kernel lets it go after
        // close has returned), the file gets its header.
        const auto writeOnce = [&] {
            Fd again(::open(path8(d->m("short.txt")).constData(), O_RDWR | O_CLOEXEC));
            const bool written = again >= 0
                && ::pwrite(again, secret.constData(), size_t(secret.size()), 0) == ssize_t(secret.size());
            return again.release() == 0 && written;
        };
        QTRY_VERIFY_WITH_TIMEOUT(writeOnce(), 20000);
        bool ok = false;
        QCOMPARE(ctrref::decryptStorageFile(d->s("short.txt"), MountFixture::key(), &ok), secret);
        QVERIFY(ok);
        QVERIFY(!readAll(d->s("short.txt")).contains("Salary"));
    }
};

CORVANE_TEST_MAIN(KeystreamTest)
#include "tst_keystream.moc"
