// The drive through a real mount, each result checked by decrypting the
// storage folder independently.

#include "CtrReference.h"
#include "MountFixture.h"
#include "TmpfsFolder.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

namespace {

// The system calls take a path as bytes. The returned array is a temporary that lives until the
// end of the full expression, so path8(x).constData() is valid inside one call, but the pointer
// must not be kept. Code that needs the bytes for longer stores the array first, as
// listingsRightUnderChange() does with its folder.
QByteArray path8(const QString &p)
{
    return QFile::encodeName(p);
}

// Makes one pwrite and counts a short write as failure, so true means the whole array was
// accepted. The default flags create the file but do not empty it, so longer existing content
// keeps its tail. With empty data, pwrite returns 0, which equals the size, so the call simply
// creates an empty file.
bool writeAt(const QString &path, const QByteArray &data, off_t offset, int flags = O_WRONLY | O_CREAT)
{
    const int fd = ::open(path8(path).constData(), flags, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, data.constData(), size_t(data.size()), offset) == data.size();
    // The close stands first in the condition so that it runs even after a failed write. Its
    // result counts because a FUSE file system can report an error as late as the close.
    return ::close(fd) == 0 && ok;
}

// An open failure returns a marker text rather than an empty array. Otherwise an unreadable file
// would pass a comparison with empty content.
QByteArray readFile(const QString &path)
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
    // Setting fd to -1 after the close makes a second call harmless, so a test may release early
    // and the destructor then does nothing. A descriptor that was never opened (-1) gives 0.
    int release() { const int r = fd >= 0 ? ::close(fd) : 0; fd = -1; return r; }
    // Lets the wrapper stand directly in system calls and in checks such as fd >= 0. Ownership
    // stays with the wrapper, so the number must not be closed elsewhere.
    operator int() const { return fd; }
    int fd;
};

// Fills whole 32-bit words, so n must be a multiple of 4. With n = 10, two words would be written
// and the last 2 bytes would stay uninitialized. The lengths used here, such as 300000 and 70000,
// all divide by 4.
QByteArray randomBytes(int n)
{
    QByteArray data(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), n / 4);
    return data;
}

} // namespace

// Qt Test runs each private slot as a test of its own, once per row where a matching _data slot
// supplies rows, with init() before and cleanup() after each run. So every row starts on a fresh
// mount and also tests the unmount. Tests act through the mount with plain system calls and then
// usually call checkContent(), which compares the mount's view with an independent decryption of
// the storage file.
class MountTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MountFixture> d;
    // Null except in tests that call remountOnSmallDisk(). It must outlive the drive mounted over
    // it.
    std::unique_ptr<TmpfsFolder> m_small;

    // Mounts the drive again over a storage folder on a small disk of its
    // own; false without the rights to make one.
    bool remountOnSmallDisk(qint64 bytes)
    {
        // The disk is tried before the running drive is stopped. When it cannot be made, the mount
        // from init() is still up, the test skips, and cleanup() stops it as usual.
        m_small = std::make_unique<TmpfsFolder>(bytes);
        if (!m_small->valid())
            return false;
        d->stop();
        // The storage is a subfolder of the disk, not its root. That leaves room beside it for a
        // file that takes space without showing in the drive, as in fullDiskNewFileRecovers().
        const QString storage = m_small->path + "/storage";
        QDir().mkpath(storage);
        d = std::make_unique<MountFixture>(storage);
        return d->start();
    }

    qint64 freeBytes() const
    {
        struct statvfs st;
        ::statvfs(path8(m_small->path).constData(), &st);
        // f_bavail counts blocks in units of f_frsize. Both factors are widened first so that the
        // product is computed in 64 bits.
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    // The content as the mount shows it and as the storage file holds it.
    void checkContent(const QString &relative, const QByteArray &expected)
    {
        QCOMPARE(readFile(d->m(relative)), expected);
        QCOMPARE(QFileInfo(d->m(relative)).size(), qint64(expected.size()));
        bool ok = false;
        QCOMPARE(ctrref::decryptStorageFile(d->s(relative), MountFixture::key(), &ok), expected);
        QVERIFY(ok);
        // The storage file holds 8 bytes more than the content: 300000 bytes written give a file
        // of 300008.
        QCOMPARE(QFileInfo(d->s(relative)).size(), qint64(expected.size() + 8));
    }

private slots:
    void init()
    {
        // A skip here leaves d null, and cleanup() still runs. That is why cleanup() tests the
        // pointer first.
        if (!MountFixture::fuseAvailable())
            QSKIP("no FUSE device");
        d = std::make_unique<MountFixture>();
        QVERIFY2(d->start(), "mount failed");
        QVERIFY(d->isMounted());
    }

    void cleanup()
    {
        if (d) {
            // Some tests have stopped the drive themselves by now, for instance
            // stopEndsLongFill(), so this can be the second stop. The exit code check makes an
            // unclean end of the drive fail the test that caused it.
            d->stop();
            QVERIFY(!d->isMounted());
            QCOMPARE(d->exitCode, 0);
        }
        // The drive goes before the small disk, since its storage folder lies on that disk.
        d.reset();
        m_small.reset();
    }

    void writeAndReadBack()
    {
        const QByteArray data = randomBytes(300000);
        QVERIFY(writeAt(d->m("a.bin"), data, 0));
        checkContent("a.bin", data);
    }

    void overwriteInTheMiddle()
    {
        QByteArray data = randomBytes(100000);
        QVERIFY(writeAt(d->m("f"), data, 0));
        const QByteArray patch(1000, 'P');
        // The patch covers bytes 65000 to 65999 and so crosses the 64 KiB boundary at 65536.
        // Passing O_WRONLY without O_CREAT makes the write fail if the file is not there.
        QVERIFY(writeAt(d->m("f"), patch, 65000, O_WRONLY));
        data.replace(65000, 1000, patch);
        checkContent("f", data);
    }

    void append()
    {
        QVERIFY(writeAt(d->m("log"), "first line\n", 0));
        Fd fd(::open(path8(d->m("log")).constData(), O_WRONLY | O_APPEND));
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "second\n", 7), ssize_t(7));
        // Linux ignores the offset of a pwrite on an O_APPEND descriptor. The file has 11 + 7 = 18
        // bytes by now, so this text lands at 18 although 0 was asked for.
        QCOMPARE(::pwrite(fd, "third\n", 6, 0), ssize_t(6)); // appends all the same
        fd.release();
        checkContent("log", "first line\nsecond\nthird\n");
    }

    void appendFollowsCurrentFlags_data()
    {
        QTest::addColumn<int>("openFlags");
        QTest::addColumn<int>("laterFlags");
        QTest::addColumn<QByteArray>("expected");
        // The expected text tells the two outcomes apart. "XY" written at offset 0 replaces "01"
        // and gives XY23456789, while an append leaves the ten digits alone and gives
        // 0123456789XY.
        QTest::newRow("O_APPEND taken away") << int(O_WRONLY | O_APPEND) << 0 << QByteArray("XY23456789");
        QTest::newRow("O_APPEND added") << int(O_WRONLY) << int(O_APPEND) << QByteArray("0123456789XY");
        QTest::newRow("O_APPEND kept") << int(O_WRONLY | O_APPEND) << int(O_APPEND) << QByteArray("0123456789XY");
        QTest::newRow("never O_APPEND") << int(O_WRONLY) << 0 << QByteArray("XY23456789");
    }

    void appendFollowsCurrentFlags()
    {
        // A write appends when the descriptor's flags say so at the time of
        // the write, whatever they were at the open.
        QFETCH(int, openFlags);
        QFETCH(int, laterFlags);
        QFETCH(QByteArray, expected);
        QVERIFY(writeAt(d->m("f"), "0123456789", 0));
        Fd fd(::open(path8(d->m("f")).constData(), openFlags));
        QVERIFY(fd >= 0);
        // F_SETFL ignores the access mode bits, so passing 0 clears O_APPEND without making the
        // descriptor read-only. The next check makes sure the kernel took the change, so that a
        // wrong result afterwards belongs to the write.
        QCOMPARE(::fcntl(fd, F_SETFL, laterFlags), 0);
        QCOMPARE(::fcntl(fd, F_GETFL) & O_APPEND, laterFlags & O_APPEND);
        QCOMPARE(::pwrite(fd, "XY", 2, 0), ssize_t(2));
        fd.release();
        checkContent("f", expected);
    }

    void truncate_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("throughHandle");
        QTest::newRow("down, by path") << 1000 << false;
        QTest::newRow("down, open file") << 1000 << true;
        QTest::newRow("up, by path") << 200000 << false;
        QTest::newRow("up, open file") << 200000 << true;
        QTest::newRow("to zero") << 0 << false;
    }

    void truncate()
    {
        QFETCH(int, size);
        QFETCH(bool, throughHandle);
        const QByteArray data = randomBytes(70000);
        QVERIFY(writeAt(d->m("t"), data, 0));
        // A truncate by path and one through an open descriptor are separate cases, since the
        // second finds the file already open in the drive.
        if (throughHandle) {
            Fd fd(::open(path8(d->m("t")).constData(), O_RDWR));
            QVERIFY(fd >= 0);
            QCOMPARE(::ftruncate(fd, size), 0);
            fd.release();
        } else {
            QCOMPARE(::truncate(path8(d->m("t")).constData(), size), 0);
        }
        QByteArray expected = data.left(size);
        // Growing must add zero bytes. For size 200000, left() gives all 70000 bytes and 130000
        // zeros follow. For size 1000, the difference is negative and qMax turns it into no
        // padding.
        expected.append(QByteArray(qMax(0, size - data.size()), '\0'));
        checkContent("t", expected);
    }

    void openWithTruncateWhileOpen()
    {
        // A second open that empties the file must not leave the first one
        // writing with a key stream the storage file no longer has.
        Fd first(::open(path8(d->m("x")).constData(), O_RDWR | O_CREAT, 0644));
        QVERIFY(first >= 0);
        QCOMPARE(::write(first, "hello world", 11), ssize_t(11));
        Fd second(::open(path8(d->m("x")).constData(), O_WRONLY | O_TRUNC));
        QVERIFY(second >= 0);
        // Both handles write after the emptying: "xy" at 0 through the old one and "z" at 2
        // through the new one. The independent decryption gives "xyz" only if both used the same
        // key stream.
        QCOMPARE(::pwrite(first, "xy", 2, 0), ssize_t(2));
        QCOMPARE(::pwrite(second, "z", 1, 2), ssize_t(1));
        second.release();
        first.release();
        checkContent("x", "xyz");
    }

    void sparseWrite()
    {
        // The gap of 70000 bytes must hold encrypted zeros. A hole left in the storage file would
        // read as raw zeros there, and those decrypt to key stream bytes, not to zeros.
        QVERIFY(writeAt(d->m("sparse"), "end", 70000));
        checkContent("sparse", QByteArray(70000, '\0') + "end");
    }

    void writableAfterReadOnlyOpen()
    {
        // A first open while the storage file refused writing must not keep
        // later writers of the shared state on a read-only descriptor.
        QVERIFY(writeAt(d->m("ro"), "content", 0));
        // Opened for reading before the flag is set, because the kernel refuses a writable open of
        // an immutable file, even to root. This descriptor stays usable for setting and clearing
        // the flag.
        const Fd storage(::open(path8(d->s("ro")).constData(), O_RDONLY));
        QVERIFY(storage >= 0);
        int flags = 0;
        QCOMPARE(::ioctl(storage, FS_IOC_GETFLAGS, &flags), 0);
        const int plainFlags = flags;
        flags |= FS_IMMUTABLE_FL;
        if (::ioctl(storage, FS_IOC_SETFLAGS, &flags) != 0)
            QSKIP("needs root and a storage file system with the immutable flag");
        // Puts the old flags back on any exit from the test. A file left immutable could not be
        // deleted when the storage folder is cleared away. It is declared after the storage
        // descriptor, so it is destroyed first, while that descriptor is still open.
        struct Restore
        {
            int fd;
            int flags;
            ~Restore() { ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
        } restore{storage.fd, plainFlags};
        // Opened while the storage file is immutable, so the drive cannot have it open for writing
        // at this point. The flag is cleared before the writer opens, and the writer must then
        // succeed although the reader is still open.
        Fd reader(::open(path8(d->m("ro")).constData(), O_RDONLY));
        QVERIFY(reader >= 0);
        QCOMPARE(::ioctl(storage, FS_IOC_SETFLAGS, &plainFlags), 0);
        Fd writer(::open(path8(d->m("ro")).constData(), O_WRONLY));
        QVERIFY(writer >= 0);
        QCOMPARE(::pwrite(writer, "C", 1, 0), ssize_t(1));
        // Zeroed and larger than the content, so the 7 bytes read are followed by a null and can
        // be compared as a string. Asking for 16 and getting 7 also shows where the file ends.
        char buffer[16] = {};
        QCOMPARE(::pread(reader, buffer, sizeof buffer, 0), ssize_t(7));
        QCOMPARE(QByteArray(buffer), QByteArray("Content"));
        writer.release();
        reader.release();
        checkContent("ro", "Content");
    }

    void renameFilesAndFolders()
    {
        QVERIFY(QDir().mkpath(d->m("dir/sub")));
        QVERIFY(writeAt(d->m("dir/sub/file"), "content", 0));
        // Moves a folder that already has content, then moves the file out of its subfolder under
        // a new name. The decryption at the end shows that the stored content does not depend on
        // the path.
        QCOMPARE(::rename(path8(d->m("dir")).constData(), path8(d->m("moved")).constData()), 0);
        QCOMPARE(::rename(path8(d->m("moved/sub/file")).constData(), path8(d->m("moved/renamed")).constData()), 0);
        QVERIFY(!QFileInfo::exists(d->s("dir")));
        checkContent("moved/renamed", "content");
        // Over an existing file.
        QVERIFY(writeAt(d->m("other"), "other", 0));
        // The target must be replaced as a whole. "other" is shorter than "content", so anything
        // left of the old file would show in the size or the text.
        QCOMPARE(::rename(path8(d->m("other")).constData(), path8(d->m("moved/renamed")).constData()), 0);
        checkContent("moved/renamed", "other");
    }

    void removedWhileOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reopenWorks");
        QTest::newRow("unlinked") << "unlink" << true;
        QTest::newRow("replaced by a rename") << "rename" << true;
        // The file system library loses the node's path with its folder: an
        // open of it through /proc finds nothing to open.
        QTest::newRow("folder removed too") << "rmdir" << false;
    }

    void removedWhileOpen()
    {
        // A file removed while open goes on working through its descriptor,
        // and leaves nothing behind in either folder.
        QFETCH(QString, how);
        QFETCH(bool, reopenWorks);
        QVERIFY(QDir().mkpath(d->m("dir")));
        // The descriptor is opened before the removal and kept to the end. Its own offset stands
        // at 7 after the first write, which the later write relies on.
        Fd fd(::open(path8(d->m("dir/gone")).constData(), O_RDWR | O_CREAT, 0644));
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "before ", 7), ssize_t(7));
        if (how == "rename") {
            QVERIFY(writeAt(d->m("dir/other"), "replacement", 0));
            QCOMPARE(::rename(path8(d->m("dir/other")).constData(), path8(d->m("dir/gone")).constData()), 0);
            // The new file under the old name must show its own content while the removed one is
            // still open. The two must not share state through the path.
            checkContent("dir/gone", "replacement");
        } else {
            QCOMPARE(::unlink(path8(d->m("dir/gone")).constData()), 0);
            QVERIFY(!QFileInfo::exists(d->m("dir/gone")));
            QVERIFY(!QFileInfo::exists(d->s("dir/gone")));
            if (how == "rmdir") {
                QCOMPARE(::rmdir(path8(d->m("dir")).constData()), 0);
                QVERIFY(!QFileInfo::exists(d->s("dir")));
            }
        }
        // Lists hidden and system entries too, so a file kept under a hidden name for the open
        // descriptor would show up. The names are sorted because the iterator promises no order.
        const auto listing = [](const QString &root) {
            QStringList names;
            QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                names << QDir(root).relativeFilePath(it.next());
            names.sort();
            return names;
        };
        const QStringList expected = how == "rename" ? QStringList{"dir", "dir/gone"}
                                     : how == "rmdir" ? QStringList{}
                                                      : QStringList{"dir"};
        QCOMPARE(listing(d->mount), expected);
        QCOMPARE(listing(d->storage), expected);

        // Continues at offset 7, so "before " and "after" join to 12 bytes. The read with offset 0
        // that follows leaves the descriptor's own position alone.
        QCOMPARE(::write(fd, "after", 5), ssize_t(5));
        char buffer[32] = {};
        QCOMPARE(::pread(fd, buffer, sizeof buffer, 0), ssize_t(12));
        QCOMPARE(QByteArray(buffer), QByteArray("before after"));
        struct stat st;
        QCOMPARE(::fstat(fd, &st), 0);
        QCOMPARE(st.st_size, off_t(12));
        // A link count of 0 tells the caller that the file no longer has a name, as on a local
        // file system.
        QCOMPARE(st.st_nlink, nlink_t(0));
        // The mode change, the size change and the status calls all go through the descriptor, as
        // there is no path left to use.
        QCOMPARE(::fchmod(fd, 0640), 0);
        QCOMPARE(::fstat(fd, &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        if (reopenWorks) {
            // Reopened through the descriptor, it shares the one state.
            Fd again(::open(QByteArray("/proc/self/fd/" + QByteArray::number(fd.fd)).constData(), O_RDONLY));
            QVERIFY(again >= 0);
            QCOMPARE(::pread(again, buffer, sizeof buffer, 0), ssize_t(12));
        }
        // Cuts "before after" to its first 6 bytes. The read must then stop at 6 although the
        // buffer has room for 32.
        QCOMPARE(::ftruncate(fd, 6), 0);
        QCOMPARE(::pread(fd, buffer, sizeof buffer, 0), ssize_t(6));
        QCOMPARE(::fstat(fd, &st), 0);
        QCOMPARE(st.st_size, off_t(6));
        fd.release();
        // Listed again after the last close, when the removed file's storage must be gone. The
        // earlier listing covered the time while it was still open.
        QCOMPARE(listing(d->storage), expected);
        QCOMPARE(listing(d->mount), expected);
    }

    void removeFolders()
    {
        QVERIFY(QDir().mkpath(d->m("full")));
        QVERIFY(writeAt(d->m("full/f"), "x", 0));
        // The refusal must come before anything is deleted, so the test looks for the file in the
        // storage folder afterwards. Once the file is removed, the same call has to succeed.
        QCOMPARE(::rmdir(path8(d->m("full")).constData()), -1);
        QCOMPARE(errno, ENOTEMPTY);
        QVERIFY(QFileInfo(d->s("full/f")).exists());
        QCOMPARE(::unlink(path8(d->m("full/f")).constData()), 0);
        QCOMPARE(::rmdir(path8(d->m("full")).constData()), 0);
        QVERIFY(!QFileInfo::exists(d->s("full")));
    }

    void removeFolderAnswers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("empty folder") << "empty" << 0;
        QTest::newRow("folder with a file") << "full" << ENOTEMPTY;
        QTest::newRow("folder with an empty folder") << "nested" << ENOTEMPTY;
        QTest::newRow("a file") << "file" << ENOTDIR;
        QTest::newRow("nothing of that name") << "missing" << ENOENT;
        QTest::newRow("inside a file") << "file/x" << ENOTDIR;
    }

    void removeFolderAnswers()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        // The same tree is built for each row, so every row can also check that the entries it did
        // not name are still there.
        QVERIFY(QDir().mkpath(d->m("empty")));
        QVERIFY(QDir().mkpath(d->m("full")));
        QVERIFY(writeAt(d->m("full/f"), "x", 0));
        QVERIFY(QDir().mkpath(d->m("nested/inner")));
        QVERIFY(writeAt(d->m("file"), "x", 0));
        const int result = ::rmdir(path8(d->m(name)).constData());
        // errno has meaning only after a failure, so a success is turned into 0 to match the error
        // column.
        QCOMPARE(result == 0 ? 0 : errno, error);
        const QStringList kept = QDir(d->storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        // The entry "empty" may be missing only in the row that removes it. For "full", the
        // expected error is ENOTEMPTY and the expression is true, so "empty" must still be there.
        QCOMPARE(kept.contains("empty"), error != 0 || name != "empty");
        QVERIFY(kept.contains("full") && kept.contains("nested") && kept.contains("file"));
        QVERIFY(QFileInfo(d->s("full/f")).isFile());
        QVERIFY(QFileInfo(d->s("nested/inner")).isDir());
    }

    void listingShowsPlainSizes()
    {
        QVERIFY(writeAt(d->m("empty"), {}, 0));
        QVERIFY(writeAt(d->m("five"), "12345", 0));
        QVERIFY(writeAt(d->m("big"), randomBytes(70000), 0));
        QVERIFY(QDir().mkpath(d->m("folder")));
        // A storage file shorter than a header counts as empty.
        QVERIFY(writeAt(d->s("short"), "abc", 0));
        QMap<QString, qint64> sizes;
        for (const QFileInfo &info : QDir(d->mount).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            sizes[info.fileName()] = info.size();
        // Sizes shown are those of the content, without the 8 bytes in front. "short" has 3 bytes
        // in storage, fewer than those 8, and must show as 0, not as a negative or huge number.
        QCOMPARE(sizes, (QMap<QString, qint64>{{"empty", 0}, {"five", 5}, {"big", 70000}, {"short", 0}}));
        const QStringList all = QDir(d->mount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(all, (QStringList{"big", "empty", "five", "folder", "short"}));
    }

    void listingFollowsChanges()
    {
        // The kernel keeps folder listings; every change through the drive
        // shows in the next listing, also of a folder held open and read
        // again from its start.
        QVERIFY(QDir().mkpath(d->m("folder")));
        const auto names = [this] {
            return QDir(d->m("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        };
        // This descriptor stays open across all the steps, while names() opens the folder anew
        // each time. The two ways of listing can go stale separately, so each step checks both.
        DIR *open = ::opendir(path8(d->m("folder")).constData());
        QVERIFY(open);
        const auto namesOfOpen = [open] {
            QStringList found;
            ::rewinddir(open);
            while (const dirent *entry = ::readdir(open)) {
                const QString name = QFile::decodeName(entry->d_name);
                if (name != "." && name != "..")
                    found << name;
            }
            found.sort();
            return found;
        };
        struct Step
        {
            std::function<bool()> change;
            QStringList expected;
        };
        // Each step builds on the folder left by the one before, so the order matters. The first
        // changes nothing, so an empty listing has already been taken when the first file appears.
        // The renames cover a new name in place, a move out and a move back in. Expected names are
        // in sorted order, as both lambdas return them.
        const std::vector<Step> steps = {
            {[] { return true; }, {}},
            {[this] { return writeAt(d->m("folder/a"), "1", 0); }, {"a"}},
            {[this] { return QDir().mkdir(d->m("folder/sub")); }, {"a", "sub"}},
            {[this] { return ::rename(path8(d->m("folder/a")).constData(), path8(d->m("folder/b")).constData()) == 0; },
             {"b", "sub"}},
            {[this] { return ::rename(path8(d->m("folder/b")).constData(), path8(d->m("moved")).constData()) == 0; },
             {"sub"}},
            {[this] { return ::rename(path8(d->m("moved")).constData(), path8(d->m("folder/c")).constData()) == 0; },
             {"c", "sub"}},
            {[this] { return ::unlink(path8(d->m("folder/c")).constData()) == 0; }, {"sub"}},
            {[this] { return ::rmdir(path8(d->m("folder/sub")).constData()) == 0; }, {}},
        };
        for (const Step &step : steps) {
            QVERIFY(step.change());
            QCOMPARE(names(), step.expected);
            QCOMPARE(namesOfOpen(), step.expected);
            // Twice: the second listing comes from what the kernel kept.
            QCOMPARE(names(), step.expected);
        }
        ::closedir(open);
    }

    void listingsRightUnderChange()
    {
        // Listers of a folder in which other names come and go: every
        // listing holds each untouched name exactly once, although listings
        // of one open continue where the kernel's kept listing of another
        // ended.
        QVERIFY(QDir().mkpath(d->m("folder")));
        // The names untouched-0 to untouched-1499 are made before the changer starts, and it works
        // on churn- names alone. So each of the 1500 must be seen once in any listing, whatever
        // happens around it.
        constexpr int kUntouched = 1500;
        for (int i = 0; i < kUntouched; ++i)
            QVERIFY(writeAt(d->m(QStringLiteral("folder/untouched-%1").arg(i)), {}, 0));
        const QByteArray folder = path8(d->m("folder"));
        std::atomic<bool> listersDone{false};
        // Each round creates one of 64 names and, in two rounds of three, removes another. Round
        // 10 creates churn-10 and removes churn-6, since 70 % 64 = 6. A removal may find nothing,
        // so its result is ignored. The loop runs until the listers are done.
        std::thread changer([&] {
            for (int round = 0; !listersDone; ++round) {
                const QByteArray name = folder + "/churn-" + QByteArray::number(round % 64);
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
                if (fd >= 0)
                    ::close(fd);
                if (round % 3 != 0)
                    ::unlink((folder + "/churn-" + QByteArray::number((round * 7) % 64)).constData());
            }
        });
        constexpr int kListers = 3;
        constexpr int kListings = 40;
        std::vector<std::future<QString>> listers;
        for (int l = 0; l < kListers; ++l) {
            // A lister returns a text, empty for success, because the Qt Test macros return
            // without a value and cannot be used in this lambda. The main thread collects the
            // texts and makes the check.
            listers.push_back(std::async(std::launch::async, [&] {
                for (int n = 0; n < kListings; ++n) {
                    DIR *dir = ::opendir(folder.constData());
                    if (!dir)
                        return QStringLiteral("unopened");
                    QVector<int> seen(kUntouched, 0);
                    // readdir returns null both at the end and on an error, and errno alone tells
                    // them apart. It has to be 0 before the loop and is saved before closedir(),
                    // which may change it.
                    errno = 0;
                    while (const dirent *entry = ::readdir(dir)) {
                        const QByteArray name(entry->d_name);
                        // "untouched-" is 10 characters long, so mid(10) leaves the number. Names
                        // from the changer are not counted, since they may or may not appear.
                        if (name.startsWith("untouched-"))
                            ++seen[name.mid(10).toInt()];
                    }
                    const int error = errno;
                    ::closedir(dir);
                    if (error != 0)
                        return QStringLiteral("failed: %1").arg(error);
                    for (int i = 0; i < kUntouched; ++i) {
                        if (seen[i] != 1)
                            return QStringLiteral("listing %1: untouched-%2 seen %3 times").arg(n).arg(i).arg(seen[i]);
                    }
                }
                return QString();
            }));
        }
        QStringList faults;
        // get() waits for each lister, so the folder keeps changing until the last listing is
        // done. Setting the flag earlier would let the final listings run on a quiet folder.
        for (auto &lister : listers)
            faults << lister.get();
        listersDone = true;
        // Joined before the check, because a failed QVERIFY2 returns at once and destroying a
        // thread that is still joinable ends the program.
        changer.join();
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    void longPaths_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("one byte over a page") << 4097;
        QTest::newRow("4,200 bytes") << 4200;
        QTest::newRow("4,353 bytes") << 4353;
    }

    void longPaths()
    {
        // Paths longer than one system call takes, reached a folder at a
        // time as on any local file system: create, list, stat, read,
        // remove.
        QFETCH(int, length);
        std::vector<QByteArray> folders;
        int used = 0;
        // Adds folders of 200 letters, 201 bytes with the slash, until the rest fits into one file
        // name of at most 255 bytes. For 4097, 20 folders use 4020 bytes and the file name gets
        // 4097 - 4020 - 1 = 76. For 4353, it is 21 folders and 131 bytes.
        while (length - used > 1 + 255) {
            folders.push_back(QByteArray(200, char('a' + folders.size() % 26)));
            used += 1 + 200;
        }
        const QByteArray file = QByteArray(length - used - 1, 'f');
        QVERIFY(!file.isEmpty() && file.size() <= 255);
        // Goes down one folder at a time and holds one descriptor per level just long enough to
        // open the next, so no call gets a long path. The caller owns the returned descriptor; -1
        // means a level failed. It captures the folder list by reference, so it follows the list
        // as it shrinks in the removal loop below.
        const auto walk = [&](const QString &root, bool make) {
            int current = ::open(path8(root).constData(), O_RDONLY | O_DIRECTORY);
            for (const QByteArray &name : folders) {
                if (make && ::mkdirat(current, name.constData(), 0755) != 0) {
                    ::close(current);
                    return -1;
                }
                const int next = ::openat(current, name.constData(), O_RDONLY | O_DIRECTORY);
                ::close(current);
                current = next;
                if (current < 0)
                    return -1;
            }
            return current;
        };
        Fd deepest(walk(d->mount, true));
        QVERIFY(deepest >= 0);
        {
            Fd fd(::openat(deepest, file.constData(), O_RDWR | O_CREAT | O_EXCL, 0644));
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "deep", 4), ssize_t(4));
        }
        {
            // closedir() also closes the descriptor it was given, so the stream gets a duplicate
            // and the original stays usable for the calls that follow.
            DIR *dir = ::fdopendir(::dup(deepest));
            QVERIFY(dir);
            QStringList names;
            while (const dirent *entry = ::readdir(dir))
                names << QString::fromLatin1(entry->d_name);
            ::closedir(dir);
            QVERIFY(names.contains(QString::fromLatin1(file)));
        }
        struct stat st;
        QCOMPARE(::fstatat(deepest, file.constData(), &st, AT_SYMLINK_NOFOLLOW), 0);
        QCOMPARE(st.st_size, off_t(4));
        // The umask can only be read by setting it, so it is set to 0 and put straight back. With
        // a umask of 022, the mode expected for 0644 stays 0644; with 077 it is 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(st.st_mode & 07777, mode_t(0644 & ~mask));
        {
            Fd fd(::openat(deepest, file.constData(), O_RDONLY));
            QVERIFY(fd >= 0);
            char buffer[8] = {};
            QCOMPARE(::read(fd, buffer, sizeof buffer), ssize_t(4));
            QCOMPARE(QByteArray(buffer), QByteArray("deep"));
        }
        {
            // The same walk through the storage folder works because names are stored as they are.
            // The file there has 4 bytes of content and 8 in front, 12 in all.
            Fd stored(walk(d->storage, false));
            QVERIFY(stored >= 0);
            QCOMPARE(::fstatat(stored, file.constData(), &st, AT_SYMLINK_NOFOLLOW), 0);
            QCOMPARE(st.st_size, off_t(4 + 8));
        }
        QCOMPARE(::unlinkat(deepest, file.constData(), 0), 0);
        QCOMPARE(::fstatat(deepest, file.constData(), &st, AT_SYMLINK_NOFOLLOW), -1);
        QCOMPARE(errno, ENOENT);
        deepest.release();
        // The folders go too, the deepest first.
        while (!folders.empty()) {
            const QByteArray last = folders.back();
            folders.pop_back();
            // The last name has already been taken off the list, so the walk ends in its parent.
            // Each folder is empty when its turn comes, as its child went in the round before.
            Fd parent(walk(d->mount, false));
            QVERIFY(parent >= 0);
            QCOMPARE(::unlinkat(parent, last.constData(), AT_REMOVEDIR), 0);
        }
        QCOMPARE(QDir(d->storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void timesAndModes()
    {
        QVERIFY(QDir().mkpath(d->m("folder")));
        QVERIFY(writeAt(d->m("folder/f"), "x", 0));
        // The first entry is the access time and the second the modification time. The storage
        // entry is checked for the second, 1200000000.
        const struct timespec times[2] = {{1000000000, 0}, {1200000000, 5}};
        for (const char *rel : {"folder", "folder/f"}) {
            QCOMPARE(::utimensat(AT_FDCWD, path8(d->m(rel)).constData(), times, 0), 0);
            struct stat st;
            QCOMPARE(::stat(path8(d->s(rel)).constData(), &st), 0);
            QCOMPARE(st.st_mtim.tv_sec, time_t(1200000000));
        }
        QCOMPARE(::chmod(path8(d->m("folder/f")).constData(), 0640), 0);
        struct stat st;
        QCOMPARE(::stat(path8(d->m("folder/f")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(::stat(path8(d->s("folder/f")).constData(), &st), 0);
        // The mode asked for shows in the mount, but the storage file stays at 0600, so the drive
        // has to keep the shown mode apart from the storage entry's own.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        // Giving a file to another user needs root, so other users skip this part alone.
        if (::geteuid() == 0) {
            QCOMPARE(::chown(path8(d->m("folder/f")).constData(), 1234, 4321), 0);
            QCOMPARE(::stat(path8(d->s("folder/f")).constData(), &st), 0);
            QCOMPARE(st.st_uid, uid_t(1234));
            QCOMPARE(st.st_gid, gid_t(4321));
        }
        struct statvfs vfs;
        QCOMPARE(::statvfs(path8(d->mount).constData(), &vfs), 0);
        QVERIFY(vfs.f_bsize > 0);
    }

    void preallocationKeepsSize()
    {
        QVERIFY(writeAt(d->m("p"), QByteArray(1000, 'a'), 0));
        Fd fd(::open(path8(d->m("p")).constData(), O_RDWR));
        QVERIFY(fd >= 0);
        QCOMPARE(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 100000), 0);
        // Answered with success only when the storage holds the space.
        struct stat stored;
        QCOMPARE(::stat(path8(d->s("p")).constData(), &stored), 0);
        // st_blocks counts units of 512 bytes whatever the file system's block size, so 100000
        // bytes need at least 196 of them.
        QVERIFY(qint64(stored.st_blocks) * 512 >= 100000);
        // A range inside the file must not shrink it to the end of that range, so the size stays
        // 1000 and not 100.
        QCOMPARE(::fallocate(fd, 0, 0, 100), 0);
        struct stat st;
        QCOMPARE(::fstat(fd, &st), 0);
        QCOMPARE(st.st_size, off_t(1000));
        // The range ends at 500 + 1500 = 2000. Without the keep-size flag, the file grows to that,
        // and the 1000 new bytes must read as zeros while the old ones stay.
        QCOMPARE(::fallocate(fd, 0, 500, 1500), 0);
        fd.release();
        checkContent("p", QByteArray(1000, 'a') + QByteArray(1000, '\0'));
    }

    void refusesLinksAndSpecialFiles()
    {
        QVERIFY(writeAt(d->m("target"), "t", 0));
        // The refusal must be EPERM, the usual answer of a file system without such entries. The
        // target need not exist, since making a link does not look at it.
        QCOMPARE(::symlink("/etc/passwd", path8(d->m("link")).constData()), -1);
        QCOMPARE(errno, EPERM);
        QCOMPARE(::link(path8(d->m("target")).constData(), path8(d->m("hard")).constData()), -1);
        QCOMPARE(errno, EPERM);
        QCOMPARE(::mkfifo(path8(d->m("fifo")).constData(), 0600), -1);
        QCOMPARE(errno, EPERM);
        QVERIFY(!QFileInfo::exists(d->s("link")));
        QVERIFY(!QFileInfo::exists(d->s("fifo")));
    }

    void concurrentFirstOpens()
    {
        // Storage files without a header yet, opened by two threads at once:
        // both must end up writing under the one nonce the file keeps.
        const int files = 40;
        // Written straight into the storage folder, so the files are empty there and the drive has
        // to give each its nonce at first use.
        for (int i = 0; i < files; ++i)
            QVERIFY(writeAt(d->s(QStringLiteral("n%1").arg(i)), {}, 0));
        // Both workers take the files in the same order, so they tend to meet at the same one. One
        // writes bytes 0 to 4999 and the other 5000 to 9999. With two different nonces in use, one
        // of the halves would not decrypt.
        auto worker = [&](char fill, off_t offset) {
            for (int i = 0; i < files; ++i) {
                Fd fd(::open(path8(d->m(QStringLiteral("n%1").arg(i))).constData(), O_RDWR));
                const QByteArray data(5000, fill);
                if (fd < 0 || ::pwrite(fd, data.constData(), size_t(data.size()), offset) != data.size())
                    return false;
            }
            return true;
        };
        auto a = std::async(std::launch::async, worker, 'a', 0);
        auto b = std::async(std::launch::async, worker, 'b', 5000);
        QVERIFY(a.get());
        QVERIFY(b.get());
        for (int i = 0; i < files; ++i)
            checkContent(QStringLiteral("n%1").arg(i), QByteArray(5000, 'a') + QByteArray(5000, 'b'));
    }

    void parallelReadsOfOneFile()
    {
        // Several readers of one large file at once, the kernel reading
        // ahead in requests of up to 1 MiB that the drive serves in
        // parallel: each reader gets exactly the content, through the page
        // cache (emptied first) and past it.
        const QByteArray data = randomBytes((6 << 20) + 12344);
        QVERIFY(writeAt(d->m("big"), data, 0));
        struct Reader
        {
            int flags;
            int piece;
            int start;
        };
        // The readers differ in how their requests fall: large pieces from the start, 64 KiB
        // pieces from the middle, odd pieces of 4099 bytes from offset 1, and direct reads of 3
        // MiB that go past the page cache.
        const std::vector<Reader> readers = {
            {O_RDONLY, 1 << 20, 0},
            {O_RDONLY, 65536, 3 << 20},
            {O_RDONLY, 4099, 1},
            {O_RDONLY | O_DIRECT, 3 << 20, 0},
        };
        for (int pass = 0; pass < 3; ++pass) {
            {
                Fd fd(::open(path8(d->m("big")).constData(), O_RDONLY));
                QVERIFY(fd >= 0);
                QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
            }
            std::vector<std::future<QByteArray>> results;
            for (const Reader &r : readers) {
                // The reader is captured by value, as the loop variable moves on while the thread
                // runs. What is captured by reference outlives the threads, because get() is
                // called for each of them within the same pass.
                results.push_back(std::async(std::launch::async, [&, r] {
                    Fd fd(::open(path8(d->m("big")).constData(), r.flags));
                    if (fd < 0)
                        return QByteArray("<unopened>");
                    // Aligned for direct reads.
                    void *memory = nullptr;
                    if (::posix_memalign(&memory, 4096, size_t(r.piece)) != 0)
                        return QByteArray("<no memory>");
                    QByteArray got;
                    off_t at = r.start;
                    for (;;) {
                        // A read may return less than asked, so the loop goes on from what it got
                        // until 0 marks the end. An error replaces the collected data with a
                        // marker text that cannot match.
                        const ssize_t n = ::pread(fd, memory, size_t(r.piece), at);
                        if (n <= 0) {
                            if (n < 0)
                                got = "<failed>";
                            break;
                        }
                        got.append(static_cast<const char *>(memory), int(n));
                        at += n;
                    }
                    std::free(memory);
                    return got;
                }));
            }
            for (std::size_t i = 0; i < readers.size(); ++i) {
                const QByteArray got = results[i].get();
                // A reader that starts later gets less: from 3 MiB on, 6303800 - 3145728 = 3158072
                // bytes. The size is compared first, for a readable message; the content check
                // names just the reader, not megabytes of data.
                QCOMPARE(got.size(), data.size() - readers[i].start);
                QVERIFY2(got == data.mid(readers[i].start), qPrintable(QStringLiteral("reader %1").arg(i)));
            }
        }
        checkContent("big", data);
    }

    void readAheadKeptAfterMount()
    {
        // The kernel caps the mount's read-ahead by what the drive offers
        // when it first answers; the raised window must survive that.
        if (::geteuid() != 0)
            QSKIP("only root may change a mount's read-ahead");
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        QString device;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // In a mountinfo line, field 2 is the device as major:minor and field 4 the mount
            // point. The size test skips the empty piece after the last newline. The device then
            // names the folder under /sys/class/bdi.
            if (fields.size() > 4 && QFile::decodeName(fields[4]) == d->mount)
                device = QString::fromLatin1(fields[2]);
        }
        QVERIFY(!device.isEmpty());
        QFile readAhead(QStringLiteral("/sys/class/bdi/%1/read_ahead_kb").arg(device));
        QVERIFY(readAhead.open(QIODevice::ReadOnly));
        const int kibibytes = readAhead.readAll().trimmed().toInt();
        QVERIFY2(kibibytes >= 4096, qPrintable(QStringLiteral("read-ahead %1 KiB").arg(kibibytes)));
    }

    void parallelWriters()
    {
        // Several threads on one file (disjoint regions) and on files of
        // their own.
        const int threads = 6;
        const int chunk = 40000;
        QVERIFY(writeAt(d->m("shared"), {}, 0));
        std::vector<std::future<bool>> results;
        for (int t = 0; t < threads; ++t) {
            results.push_back(std::async(std::launch::async, [&, t] {
                const std::string data(size_t(chunk), char('A' + t));
                Fd shared(::open(path8(d->m("shared")).constData(), O_WRONLY));
                Fd own(::open(path8(d->m(QStringLiteral("own%1").arg(t))).constData(), O_WRONLY | O_CREAT, 0644));
                bool ok = shared >= 0 && own >= 0;
                // Writes pieces of 4096 bytes with a shorter last one, as 40000 = 9 * 4096 + 3136.
                // Thread t starts at t * 40000, which for t = 1 lies inside a page that thread 0
                // also writes, so neighbours share pages though their regions do not overlap.
                for (int piece = 0; ok && piece < chunk; piece += 4096) {
                    const int n = qMin(4096, chunk - piece);
                    ok = ::pwrite(shared, data.data() + piece, size_t(n), off_t(t) * chunk + piece) == n
                        && ::pwrite(own, data.data() + piece, size_t(n), piece) == n;
                }
                return ok;
            }));
        }
        QByteArray expected;
        for (int t = 0; t < threads; ++t) {
            // get() waits for this thread before its region is added, so the loop ends with all
            // writers done and their descriptors closed. The shared file then has 240000 bytes.
            QVERIFY(results[size_t(t)].get());
            expected.append(QByteArray(chunk, char('A' + t)));
        }
        checkContent("shared", expected);
        for (int t = 0; t < threads; ++t)
            checkContent(QStringLiteral("own%1").arg(t), QByteArray(chunk, char('A' + t)));
    }

    void modesAsAsked_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("mode");
        QTest::newRow("file 0666") << false << 0666;
        QTest::newRow("file 0660") << false << 0660;
        QTest::newRow("file 0600") << false << 0600;
        QTest::newRow("folder 0777") << true << 0777;
        QTest::newRow("folder 0770") << true << 0770;
    }

    void modesAsAsked()
    {
        // The kernel masks the mode with the caller's umask; the drive, with
        // its own umask 022, must not mask it once more. The storage entry
        // is private all the same.
        QFETCH(bool, folder);
        QFETCH(int, mode);
        const mode_t saved = ::umask(022);
        const QByteArray path = path8(d->m("entry"));
        // Threads normally share one umask with the whole process. This one detaches itself first,
        // so its umask 0 applies to its own create call. Masked again by 022, a file asked for as
        // 0666 would show as 0644.
        auto made = std::async(std::launch::async, [&] {
            // A umask of this thread alone, as another process has one.
            if (::unshare(CLONE_FS) != 0)
                return -1;
            ::umask(0);
            if (folder)
                return ::mkdir(path.constData(), mode_t(mode));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, mode_t(mode));
            return fd < 0 ? -1 : ::close(fd);
        });
        const int result = made.get();
        ::umask(saved);
        // Checked after the umask is put back, so that a failure here does not leave the changed
        // umask to later tests.
        QCOMPARE(result, 0);
        struct stat st;
        QCOMPARE(::stat(path.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(::stat(path8(d->s("entry")).constData(), &st), 0);
        // Storage modes depend on the kind of entry and not on the mode asked for: 0700 for a
        // folder, which needs the search bit, and 0600 for a file.
        QCOMPARE(int(st.st_mode & 07777), folder ? 0700 : 0600);
    }

    void storageStaysPrivate_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
    }

    void storageStaysPrivate()
    {
        // Whatever the umask (the daemon's and the caller's) and the mode
        // asked for, every storage entry is its owner's alone, and the drive
        // shows the modes asked for. Storage made before that is made
        // private at the mount, and the drive goes on showing its modes.
        QFETCH(int, mask);
        d->stop();
        QTemporaryDir dir;
        const QString storage = dir.filePath("storage");
        QVERIFY(QDir().mkpath(storage + "/old"));
        // Made without the drive: 8 bytes that stand for the header and 3 of content, so the mount
        // must show a size of 3. What the content decrypts to does not matter here.
        QVERIFY(writeAt(storage + "/old/file", "12345678abc", 0));
        QCOMPARE(::chmod(path8(storage).constData(), 0755), 0);
        QCOMPARE(::chmod(path8(storage + "/old").constData(), 0775), 0);
        QCOMPARE(::chmod(path8(storage + "/old/file").constData(), 0666), 0);
        // Set before the new drive is started, so that the start happens under the umask of the
        // row. The destructor restores it on any way out of the test.
        struct Umask
        {
            explicit Umask(mode_t m) : saved(::umask(m)) {}
            ~Umask() { ::umask(saved); }
            mode_t saved;
        } umaskGuard(mode_t(mask & 0777));
        d = std::make_unique<MountFixture>(storage);
        QVERIFY(d->start());

        // Runs the work in a thread with its own umask and waits for the result before returning.
        // The wait is what makes capturing the work by reference valid.
        const auto asCaller = [mask](const std::function<int()> &work) {
            return std::async(std::launch::async, [&] {
                       // A umask of this thread alone, as another process has one.
                       if (::unshare(CLONE_FS) != 0)
                           return -1;
                       ::umask(mode_t(mask));
                       return work();
                   }).get();
        };
        const auto create = [](const QString &path, mode_t mode) {
            const int fd = ::open(path8(path).constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
            return fd < 0 ? -1 : ::close(fd);
        };
        QCOMPARE(asCaller([&] { return create(d->m("open"), 0666); }), 0);
        QCOMPARE(asCaller([&] { return create(d->m("old/mine"), 0640); }), 0);
        QCOMPARE(asCaller([&] { return ::mkdir(path8(d->m("shared")).constData(), 0777); }), 0);
        QCOMPARE(asCaller([&] { return create(d->m("shared/changed"), 0600); }), 0);
        QCOMPARE(::chmod(path8(d->m("shared/changed")).constData(), 0604), 0);
        {
            Fd fd(::open(path8(d->m("old/mine")).constData(), O_RDWR));
            QVERIFY(fd >= 0);
            QCOMPARE(::fchmod(fd, 0664), 0);
        }
        // The modes the mount must show. Those from a create are masked: with umask 022, "open"
        // shows 0644 and "shared" 0755. Those set by chmod or fchmod are taken unmasked. The empty
        // key is the root folder itself.
        const QMap<QString, int> shown = {
            {"", 0755},
            {"old", 0775},
            {"old/file", 0666},
            {"old/mine", 0664},
            {"open", 0666 & ~mask},
            {"shared", 0777 & ~mask},
            {"shared/changed", 0604},
        };
        const auto checkModes = [&] {
            for (auto it = shown.begin(); it != shown.end(); ++it) {
                struct stat st;
                QVERIFY2(::stat(path8(d->m(it.key())).constData(), &st) == 0, qPrintable(it.key()));
                // Compared as octal text, so a failure prints modes the way they are written here.
                QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(it.value(), 8));
                // lstat looks at the storage entry itself and would not follow a link. The line
                // after takes the kind of entry from this result, no longer from the mount's.
                QVERIFY2(::lstat(path8(d->s(it.key())).constData(), &st) == 0, qPrintable(it.key()));
                QCOMPARE(QString::number(st.st_mode & 07777, 8), QString(S_ISDIR(st.st_mode) ? "700" : "600"));
            }
        };
        checkModes();
        QCOMPARE(QFileInfo(d->m("old/file")).size(), qint64(3));
        // Kept across mounts.
        d->stop();
        // The storage entries are all 0700 or 0600 by now, so the new drive cannot learn the shown
        // modes from them and must find them where the last one kept them.
        d = std::make_unique<MountFixture>(storage);
        QVERIFY(d->start());
        checkModes();
        // The temporary folder is a local that goes away at the end of this function, while the
        // drive is a member that lives on to cleanup(). It has to stop before its storage is
        // deleted.
        d->stop();
    }

    void renameToHiddenNameIsRename_data()
    {
        QTest::addColumn<bool>("keepOpen");
        QTest::newRow("closed file") << false;
        QTest::newRow("open file") << true;
    }

    void renameToHiddenNameIsRename()
    {
        // Only the library's hiding of a removed open file deletes storage;
        // anyone may give a file a name of that form.
        QFETCH(bool, keepOpen);
        QVERIFY(writeAt(d->m("f"), "content", 0));
        // In the closed case, the wrapper holds -1 and does nothing at the end of the scope.
        Fd fd(keepOpen ? ::open(path8(d->m("f")).constData(), O_RDWR) : -1);
        const QString hidden = QStringLiteral(".fuse_hidden0000000a00000001");
        QCOMPARE(::rename(path8(d->m("f")).constData(), path8(d->m(hidden)).constData()), 0);
        QVERIFY(!QFileInfo::exists(d->m("f")));
        if (keepOpen) {
            // Written through the handle that was opened under the old name. It must reach the
            // renamed file and turn "content" into "Content".
            QCOMPARE(::pwrite(fd, "C", 1, 0), ssize_t(1));
            fd.release();
            checkContent(hidden, "Content");
        } else {
            checkContent(hidden, "content");
        }
        // Removed for real, it goes.
        QCOMPARE(::unlink(path8(d->m(hidden)).constData()), 0);
        QVERIFY(!QFileInfo::exists(d->s(hidden)));
    }

    void emptyingRenewsNonce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("open with O_TRUNC") << "open";
        QTest::newRow("truncate by path") << "truncate";
        QTest::newRow("ftruncate of another handle") << "ftruncate";
    }

    void emptyingRenewsNonce()
    {
        // New content after emptying must not reuse the old keystream, also
        // for a handle that was open before.
        QFETCH(QString, how);
        Fd first(::open(path8(d->m("f")).constData(), O_RDWR | O_CREAT, 0644));
        QVERIFY(first >= 0);
        const QByteArray old(4096, 'o');
        QCOMPARE(::pwrite(first, old.constData(), size_t(old.size()), 0), ssize_t(old.size()));
        // Keeps the storage file as it was before the emptying, for the comparison of its first 8
        // bytes at the end.
        const QByteArray before = readFile(d->s("f"));
        if (how == "open") {
            Fd second(::open(path8(d->m("f")).constData(), O_WRONLY | O_TRUNC));
            QVERIFY(second >= 0);
        } else if (how == "truncate") {
            QCOMPARE(::truncate(path8(d->m("f")).constData(), 0), 0);
        } else {
            Fd second(::open(path8(d->m("f")).constData(), O_RDWR));
            QCOMPARE(::ftruncate(second, 0), 0);
        }
        // Emptied means that just the 8 bytes in front are left. This is checked before new
        // content is written.
        QCOMPARE(QFileInfo(d->s("f")).size(), qint64(8));
        const QByteArray fresh(4096, 'n');
        QCOMPARE(::pwrite(first, fresh.constData(), size_t(fresh.size()), 0), ssize_t(fresh.size()));
        first.release();
        const QByteArray after = readFile(d->s("f"));
        // Under one key, the same nonce gives the same key stream in counter mode, and two
        // contents encrypted with it reveal their difference. So the first 8 bytes must change,
        // and the old handle must write under the new ones for the last check to hold.
        QVERIFY(after.left(8) != before.left(8));
        checkContent("f", fresh);
    }

    void appendsNeverOverlap()
    {
        // Each append takes the end as it is when the write runs.
        const int writers = 4;
        const int records = 200;
        const int length = 100;
        QVERIFY(writeAt(d->m("log"), {}, 0));
        std::vector<std::future<bool>> done;
        for (int w = 0; w < writers; ++w) {
            done.push_back(std::async(std::launch::async, [&, w] {
                Fd fd(::open(path8(d->m("log")).constData(), O_WRONLY | O_APPEND));
                const std::string record(size_t(length), char('a' + w));
                bool ok = fd >= 0;
                for (int r = 0; ok && r < records; ++r)
                    ok = ::write(fd, record.data(), record.size()) == length;
                return ok;
            }));
        }
        for (auto &f : done)
            QVERIFY(f.get());
        const QByteArray all = readFile(d->m("log"));
        QCOMPARE(all.size(), writers * records * length);
        // Each slice of 100 bytes must consist of the letter it starts with, since every record is
        // 100 bytes of its writer's letter. The order of the records is free. The counts after it,
        // 20000 per letter, show that no record was lost or doubled.
        for (int at = 0; at < all.size(); at += length)
            QCOMPARE(all.mid(at, length), QByteArray(length, all[at]));
        for (int w = 0; w < writers; ++w)
            QCOMPARE(all.count(char('a' + w)), records * length);
    }

    void fullDiskRefusesGaps_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("write far past the end") << "write";
        QTest::newRow("ftruncate far past the end") << "ftruncate";
        QTest::newRow("fallocate far past the end") << "fallocate";
        QTest::newRow("reservation beyond the disk") << "reserve";
    }

    void fullDiskRefusesGaps()
    {
        // One request must not fill the disk: refused with ENOSPC, nothing
        // written, no space taken.
        QFETCH(QString, how);
        if (!remountOnSmallDisk(4 << 20))
            QSKIP("needs root for a small file system");
        QVERIFY(writeAt(d->m("f"), "head", 0));
        // Measured after the first write, so the space taken by the file itself is not counted as
        // a change. The comparison at the end is exact.
        const qint64 freeBefore = freeBytes();
        Fd fd(::open(path8(d->m("f")).constData(), O_RDWR));
        QVERIFY(fd >= 0);
        // 1 TiB, far beyond the 4 MiB disk. The request has to be judged by its size before any
        // filling starts, or the disk would be full before the refusal.
        const off_t far = off_t(1) << 40;
        int result;
        if (how == "write")
            result = int(::pwrite(fd, "0123456789", 10, far));
        else if (how == "ftruncate")
            result = ::ftruncate(fd, far);
        else if (how == "fallocate")
            result = ::fallocate(fd, 0, far, 10);
        else
            result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, far);
        // Saved before the close, which may change errno.
        const int error = errno;
        fd.release();
        QCOMPARE(result, -1);
        QCOMPARE(error, ENOSPC);
        checkContent("f", "head");
        QCOMPARE(freeBytes(), freeBefore);
    }

    void fullDiskShortWrites()
    {
        // What the writer was told is what the file holds.
        if (!remountOnSmallDisk(2 << 20))
            QSKIP("needs root for a small file system");
        const QByteArray data = randomBytes(1 << 20);
        Fd fd(::open(path8(d->m("big")).constData(), O_WRONLY | O_CREAT, 0644));
        QVERIFY(fd >= 0);
        qint64 acknowledged = 0;
        int error = 0;
        // Four rounds of 1 MiB cannot fit on a disk of 2 MiB, so an error must come. Short writes
        // before it are normal: the next call goes on after the part that was accepted.
        for (int round = 0; round < 4 && !error; ++round) {
            qint64 left = data.size();
            while (left > 0) {
                const ssize_t n = ::write(fd, data.constData() + data.size() - left, size_t(left));
                if (n <= 0) {
                    error = errno;
                    break;
                }
                acknowledged += n;
                left -= n;
            }
        }
        fd.release();
        QCOMPARE(error, ENOSPC);
        QVERIFY(acknowledged > 0);
        // Rebuilds what was accepted by repeating the block and cutting it off. With 1.5 MiB
        // acknowledged, that is the block once and then its first half.
        QByteArray expected;
        while (expected.size() < acknowledged)
            expected.append(data);
        expected.truncate(int(acknowledged));
        checkContent("big", expected);
    }

    void fullDiskDirectWrites_data()
    {
        QTest::addColumn<bool>("newFile");
        QTest::addColumn<int>("beyondFree");
        QTest::newRow("new file, twice the disk") << true << (2 << 20);
        QTest::newRow("new file, just past the free space") << true << 8192;
        QTest::newRow("over a file's end, just past the free space") << false << 8192;
    }

    void fullDiskDirectWrites()
    {
        // A direct write that runs out of room part-way is answered with the
        // count that went in, or ENOSPC; never EIO. What the writer was told
        // is what the file holds.
        QFETCH(bool, newFile);
        QFETCH(int, beyondFree);
        if (!remountOnSmallDisk(2 << 20))
            QSKIP("needs root for a small file system");
        const off_t start = newFile ? 0 : 256 << 10;
        QByteArray before;
        if (!newFile) {
            before = randomBytes(512 << 10);
            QVERIFY(writeAt(d->m("f"), before, 0));
        }
        // Asks for more than can fit. Bytes over existing content need no new space, so for the
        // old file the 256 KiB between start and its end are added to the free space. Rounding
        // down to 4096 suits direct I/O: 1000000 free bytes plus 8192 give 1008192, rounded to 246
        // * 4096 = 1007616.
        const int size = int(freeBytes() + before.size() - start + beyondFree) / 4096 * 4096;
        void *memory = nullptr;
        QCOMPARE(::posix_memalign(&memory, 4096, size_t(size)), 0);
        std::unique_ptr<void, void (*)(void *)> buffer(memory, ::free);
        const QByteArray data = randomBytes(size);
        std::memcpy(memory, data.constData(), size_t(size));
        Fd fd(::open(path8(d->m("f")).constData(), O_WRONLY | O_CREAT | O_DIRECT, 0644));
        // A file system without direct I/O refuses the open with EINVAL, which says nothing about
        // the drive's handling of a full disk.
        if (fd < 0 && errno == EINVAL)
            QSKIP("no direct I/O here");
        QVERIFY(fd >= 0);
        const ssize_t n = ::pwrite(fd, memory, size_t(size), start);
        const int error = errno;
        fd.release();
        if (n < 0) {
            QCOMPARE(error, ENOSPC);
            return;
        }
        QVERIFY(n > 0);
        // The size was chosen beyond the room there is, so an answer of the full length would
        // claim bytes that cannot be stored.
        QVERIFY(n < size);
        // Old content up to the start, then the accepted part, then whatever old content lies past
        // it. When the write went beyond the old end, mid() starts past the end and gives nothing.
        checkContent("f", before.left(int(start)) + data.left(int(n)) + before.mid(int(start + n)));
    }

    void fullDiskNewFileRecovers()
    {
        // A new file on a full disk answers ENOSPC, and works once there is
        // room again, through the handles it already has.
        if (!remountOnSmallDisk(1 << 20))
            QSKIP("needs root for a small file system");
        const QString filler = m_small->path + "/filler";
        {
            Fd fill(::open(path8(filler).constData(), O_WRONLY | O_CREAT, 0644));
            const QByteArray block(65536, 'f');
            // Fills the disk with blocks of 64 KiB until one fails, then byte by byte, so that the
            // rest of the last page is used up as well.
            while (::write(fill, block.constData(), size_t(block.size())) > 0) {
            }
            while (::write(fill, block.constData(), 1) > 0) {
            }
        }
        // Creating and opening must work even now. The lack of space shows at the first write,
        // which fails although it has 4 bytes.
        Fd first(::open(path8(d->m("new")).constData(), O_RDWR | O_CREAT, 0644));
        QVERIFY(first >= 0);
        Fd second(::open(path8(d->m("new")).constData(), O_RDWR));
        QVERIFY(second >= 0);
        QCOMPARE(::pwrite(first, "data", 4, 0), ssize_t(-1));
        QCOMPARE(errno, ENOSPC);
        QVERIFY(QFile::remove(filler));
        // The second handle writes first after the space is back, then the one whose write failed.
        // Both must use the same nonce for the parts to decrypt together.
        QCOMPARE(::pwrite(second, "data", 4, 0), ssize_t(4));
        QCOMPARE(::pwrite(first, "more", 4, 4), ssize_t(4));
        second.release();
        first.release();
        checkContent("new", "datamore");
    }

    void busyFileHoldsUpNothingElse_data()
    {
        QTest::addColumn<int>("readers");
        QTest::addColumn<bool>("emptying");
        QTest::newRow("more readers than threads") << 24 << false;
        QTest::newRow("an emptying open") << 0 << true;
        QTest::newRow("both") << 24 << true;
    }

    void busyFileHoldsUpNothingElse()
    {
        // One file grown by gigabytes fills the gap for long, under its own
        // lock; readers (more than the drive has threads) or an emptying
        // open wait for it. Meanwhile a new name is looked up, another file
        // is opened and read: all answered before the grow ends.
        QFETCH(int, readers);
        QFETCH(bool, emptying);
        const QByteArray otherData = randomBytes(8192);
        QVERIFY(writeAt(d->m("busy"), randomBytes(1 << 20), 0));
        QVERIFY(writeAt(d->m("other"), otherData, 0));
        // Put into the storage folder directly, so the mount has not been asked for this name
        // before and the stat below has to reach the drive.
        QVERIFY(writeAt(d->s("fresh"), {}, 0));
        Fd grower(::open(path8(d->m("busy")).constData(), O_WRONLY));
        QVERIFY(grower >= 0);
        const int kReaders = readers;
        std::vector<int> readerFds;
        for (int i = 0; i < kReaders; ++i) {
            // Direct reads go past the page cache, so each one becomes a request to the drive. The
            // descriptors are opened before the grow starts, while the file is free.
            readerFds.push_back(::open(path8(d->m("busy")).constData(), O_RDONLY | O_DIRECT));
            QVERIFY(readerFds.back() >= 0);
        }
        // Declared before the guard that joins the threads, so it runs after it. The descriptors
        // are closed when no reader uses them any more.
        struct CloseAll
        {
            std::vector<int> &fds;
            ~CloseAll()
            {
                for (int fd : fds)
                    ::close(fd);
            }
        } closeAll{readerFds};

        // What the threads share outlives them.
        std::atomic<bool> growDone{false};
        // One slot per reader and a last one for the emptying open. A value of 0 means that the
        // thread has not reported itself yet.
        std::vector<std::atomic<pid_t>> tids(size_t(kReaders) + 1);
        std::atomic<bool> answered{false};
        std::atomic<bool> beforeGrowEnded{false};
        QByteArray otherRead;
        int lookup = -1;
        // Whatever the outcome, the stop ends the fill and the waiting
        // calls return.
        std::vector<std::thread> threads;
        // Runs on any way out, a failed check included. The stop comes first, because the joins
        // would otherwise wait for calls that are still held up by the grow.
        struct StopAndJoin
        {
            MountFixture &drive;
            std::vector<std::thread> &threads;
            ~StopAndJoin()
            {
                drive.stop();
                for (std::thread &t : threads)
                    t.join();
            }
        } stopAndJoin{*d, threads};
        threads.emplace_back([&] {
            ::ftruncate(grower, (off_t(4) << 30) + (1 << 20));
            growDone = true;
        });
        // Waits for a state, polling; false when it did not come.
        const auto waitFor = [](const std::function<bool()> &state) {
            QElapsedTimer waited;
            waited.start();
            while (!state()) {
                if (waited.elapsed() > 60000)
                    return false;
                QThread::msleep(1);
            }
            return true;
        };
        // The storage file starts at 1 MiB and 8 bytes, so a size above 2 MiB shows that the fill
        // is under way. The wait also ends when the grow is over, and the next check then reports
        // that case by name.
        QVERIFY(waitFor([&] { return growDone || QFileInfo(d->s("busy")).size() > (2 << 20); }));
        QVERIFY2(!growDone, "the grow ended before it could be watched");

        // Each blocked in its call while the grow goes on.
        for (int i = 0; i < kReaders; ++i) {
            threads.emplace_back([&, i] {
                // The kernel's thread id is what names the folder under /proc/self/task, where the
                // main thread looks up what this thread is doing.
                tids[size_t(i)] = pid_t(::syscall(SYS_gettid));
                void *memory = nullptr;
                if (::posix_memalign(&memory, 4096, 4096) == 0)
                    ::pread(readerFds[size_t(i)], memory, 4096, 0);
                std::free(memory);
            });
        }
        if (emptying) {
            threads.emplace_back([&] {
                tids[size_t(kReaders)] = pid_t(::syscall(SYS_gettid));
                const int fd = ::open(path8(d->m("busy")).constData(), O_WRONLY | O_TRUNC);
                if (fd >= 0)
                    ::close(fd);
            });
        }
        const auto inCall = [&](std::size_t i, long number) {
            // The first field of this file is the number of the system call the thread is blocked
            // in. A thread that is running shows a word instead, which converts to 0 and does not
            // match.
            QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(tids[i].load()));
            return tids[i].load() != 0 && call.open(QIODevice::ReadOnly)
                && call.readAll().split(' ').value(0).toLong() == number;
        };
        QVERIFY(waitFor([&] {
            if (growDone)
                return true;
            for (std::size_t i = 0; i < size_t(kReaders); ++i) {
                if (!inCall(i, SYS_pread64))
                    return false;
            }
            // The emptying open is looked for as openat, the call that the C library's open()
            // makes.
            return !emptying || inCall(size_t(kReaders), SYS_openat);
        }));
        QVERIFY2(!growDone, "the grow ended before the others were served");

        // Done in a thread so that the main thread can give up after its time limit if the drive
        // does not answer. The flag for the order is taken after both answers and before
        // "answered" is set, so the main thread reads finished results.
        threads.emplace_back([&] {
            struct stat st;
            lookup = ::stat(path8(d->m("fresh")).constData(), &st);
            otherRead = readFile(d->m("other"));
            beforeGrowEnded = !growDone;
            answered = true;
        });
        QVERIFY(waitFor([&] { return answered || growDone; }));
        // The first wait also ends when the grow is over. This one then still waits for the
        // answers, so that the check after it reads a value that has been set.
        QVERIFY(waitFor([&] { return answered.load(); }));
        QVERIFY2(beforeGrowEnded, "other requests waited for the busy file");
        QCOMPARE(lookup, 0);
        QVERIFY(otherRead == otherData);
    }

    void stopEndsLongFill()
    {
        // A write far past the end fills the gap in pieces; a stop does not
        // wait for the rest, and the file keeps its old size.
        Fd fd(::open(path8(d->m("far")).constData(), O_WRONLY | O_CREAT, 0644));
        QVERIFY(fd >= 0);
        std::atomic<ssize_t> written{0};
        // One byte at 4 GiB makes the drive fill everything before it. The call blocks, so it has
        // a thread of its own.
        std::thread writer([&] { written = ::pwrite(fd, "x", 1, off_t(4) << 30); });
        QElapsedTimer waited;
        waited.start();
        // More than 8 bytes in the storage file means that the fill has begun. A stop before that
        // would not test an interrupted fill.
        while (QFileInfo(d->s("far")).size() <= 8 && waited.elapsed() < 20000)
            QThread::msleep(1);
        d->stop();
        // Joined before the checks, since a failed one returns at once. The writer's descriptor is
        // closed after it, when no call uses it.
        writer.join();
        fd.release();
        QCOMPARE(written.load(), ssize_t(-1));
        // The file was empty before the write, so taking the partial fill back leaves just the 8
        // bytes in front.
        QCOMPARE(QFileInfo(d->s("far")).size(), qint64(8));
    }

    void neverFollowsLinksInStorage()
    {
        // Links placed into the storage folder by someone else lead nowhere.
        QTemporaryDir outside;
        QVERIFY(writeAt(outside.filePath("secret"), QByteArray(20, 's'), 0));
        QVERIFY(QFile::link(outside.path(), d->s("outdir")));
        QVERIFY(QFile::link(outside.filePath("secret"), d->s("outfile")));
        // The link is tried as a folder in the middle of a path and as the last name, for reading,
        // creating, listing and writing. Each attempt must fail at the open.
        QCOMPARE(::open(path8(d->m("outdir/secret")).constData(), O_RDONLY), -1);
        QCOMPARE(::open(path8(d->m("outfile")).constData(), O_RDONLY), -1);
        QCOMPARE(::open(path8(d->m("outdir/new")).constData(), O_WRONLY | O_CREAT, 0644), -1);
        QCOMPARE(::opendir(path8(d->m("outdir")).constData()), nullptr);
        QCOMPARE(::open(path8(d->m("outfile")).constData(), O_WRONLY | O_CREAT, 0644), -1);
        // A failed open is not enough, since a file could have been made or changed on the way. So
        // the outside folder itself is checked.
        QVERIFY(!QFileInfo::exists(outside.filePath("new")));
        QCOMPARE(readFile(outside.filePath("secret")), QByteArray(20, 's'));
    }
};

// The class has Q_OBJECT and is defined in this source file, so the code that moc makes for it
// must be included below, after the definition.
CORVANE_TEST_MAIN(MountTest)
#include "tst_mount.moc"
