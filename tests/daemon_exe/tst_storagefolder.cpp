// Opening drive paths in the storage folder: below its root only, and never
// through a symbolic link that someone else placed there.

#include "TestMain.h"

#include "fuse_linux/StorageFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using orbelin::daemon::StorageFolder;

class StorageFolderTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the rows share the folder and init() and cleanup() must
    // rebuild and clear what is in it.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_outside;

    static bool writeFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }

private slots:
    void init()
    {
        // The two trees are siblings, so "outside" can be reached from the storage root only by a
        // link or "..".
        m_root = m_dir.filePath("storage");
        m_outside = m_dir.filePath("outside");
        QVERIFY(QDir().mkpath(m_root + "/d/e"));
        QVERIFY(QDir().mkpath(m_outside));
        QVERIFY(writeFile(m_root + "/d/f"));
        QVERIFY(writeFile(m_outside + "/secret"));
        // QFile::link() takes the target first and the new link second. It fails if the link
        // already exists, so the links of the previous row must be gone by now.
        QVERIFY(QFile::link(m_outside, m_root + "/outdir"));
        QVERIFY(QFile::link(m_outside + "/secret", m_root + "/d/outfile"));
        QVERIFY(QFile::link(m_root + "/d/e", m_root + "/d/inner"));
    }

    void cleanup()
    {
        QDir(m_root).removeRecursively();
        QDir(m_outside).removeRecursively();
    }

    void open_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("error");
        const int read = O_RDONLY | O_CLOEXEC;
        const int folder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        const int create = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
        QTest::newRow("file in a folder") << "/d/f" << read << 0;
        QTest::newRow("folder") << "/d/e" << folder << 0;
        QTest::newRow("the root") << "/" << folder << 0;
        QTest::newRow("new file in a folder") << "/d/e/new" << create << 0;
        QTest::newRow("existing file, exclusively") << "/d/f" << create << EEXIST;
        QTest::newRow("missing") << "/d/none" << read << ENOENT;
        QTest::newRow("below a file") << "/d/f/x" << read << ENOTDIR;
        // A link in the middle of a path gives ELOOP. As the last name it also gives ELOOP for a
        // plain open, but ENOTDIR with O_DIRECTORY, because the link itself is not a folder.
        QTest::newRow("through a link out") << "/outdir/secret" << read << ELOOP;
        QTest::newRow("new file through a link out") << "/outdir/new" << create << ELOOP;
        QTest::newRow("listing through a link out") << "/outdir" << folder << ENOTDIR;
        QTest::newRow("a link to a file outside") << "/d/outfile" << read << ELOOP;
        // The target lies within the storage, yet the open fails all the same: links are refused
        // whatever they point to.
        QTest::newRow("a link inside the storage") << "/d/inner" << folder << ENOTDIR;
        QTest::newRow("the parent of the root") << "/.." << folder << EACCES;
    }

    void open()
    {
        QFETCH(QString, path);
        QFETCH(int, flags);
        QFETCH(int, error);
        const StorageFolder storage(QFile::encodeName(m_root).toStdString());
        const int fd = storage.open(QFile::encodeName(path).constData(), flags, 0600);
        // errno is read before close() and the checks, which may change it.
        const int got = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(got, error);
        QVERIFY(!QFileInfo::exists(m_outside + "/new"));
        // Even a refused open must leave no trace: a file created through the link would show up
        // here beside "secret".
        QCOMPARE(QDir(m_outside).entryList(QDir::Files), QStringList{"secret"});
    }

    void createdFileHasTheAskedMode()
    {
        const StorageFolder storage(QFile::encodeName(m_root).toStdString());
        // The kernel clears the umask's bits from the mode of a new file: under 077, 0640 would
        // become 0600. The old mask is put back before the first check, since a failed check
        // leaves the function at once.
        const mode_t old = ::umask(0);
        const int fd = storage.open("/d/made", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        ::umask(old);
        QVERIFY(fd >= 0);
        struct stat st;
        QCOMPARE(::fstat(fd, &st), 0);
        ::close(fd);
        // st_mode also holds the file type, so a regular file's 0100640 is cut down to 0640 before
        // comparing.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QVERIFY(QFileInfo(m_root + "/d/made").isFile());
    }
};

CORVANE_TEST_MAIN(StorageFolderTest)
#include "tst_storagefolder.moc"
