// The same random sequence of file operations on the drive and on a plain
// folder; after every step both trees (with modes) and the decrypted storage
// must agree. DAEMON_RANDOM_SEED and DAEMON_RANDOM_STEPS override seed and
// length; the same seed gives the same run.
//
// The drive is the daemon program in a child process: a Qt Test time-out,
// whose stack dump stops this process, then cannot stop the drive that this
// process waits on, and the drive goes when this process does.

#include "CtrReference.h"
#include "ClientPeer.h"
#include "DaemonEnvironment.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QLocalServer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#ifndef DAEMON_RANDOM_DEFAULT_STEPS
// A build can define its own length for runs that do not set DAEMON_RANDOM_STEPS; the environment
// variable still wins over it at run time.
#define DAEMON_RANDOM_DEFAULT_STEPS 400
#endif

namespace {

// What one operation gave on one side. Two sides agree only when return value, errno and the bytes
// read all match, so a call that fails on both sides must also fail for the same reason.
struct Outcome
{
    long result = 0;
    int error = 0;
    QByteArray data;
    bool operator==(const Outcome &o) const { return result == o.result && error == o.error && data == o.data; }
};

QString describe(const Outcome &o)
{
    // Only the length of the data is shown, since one read can bring back close to 100000 bytes.
    return QStringLiteral("result %1 errno %2 data %3 bytes").arg(o.result).arg(o.error).arg(o.data.size());
}

// A tree as "path type size content-hash" lines. Of a storage tree, whose
// entries are private, the modes are those kept for the drive.
QStringList snapshot(const QString &root, std::function<QByteArray(const QString &)> content, bool storage = false)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(info.filePath());
        struct stat st;
        ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
        QString mode = QString::number(st.st_mode & 07777, 8);
        if (storage) {
            char kept[16] = {};
            const bool isPrivate = (st.st_mode & 07777) == (S_ISDIR(st.st_mode) ? 0700u : 0600u);
            const ssize_t n = ::lgetxattr(QFile::encodeName(info.filePath()).constData(), "user.drive.mode", kept,
                                          sizeof kept - 1);
            // Wrong permissions on the storage entry, or a missing or empty attribute, put a
            // prefix into the line that no plain tree has, so the comparison fails and the cause
            // shows in the text.
            mode = isPrivate && n > 0 ? QString::fromLatin1(kept, int(n)) : "not private " + mode;
        }
        if (info.isDir()) {
            // Folders carry no size, since that depends on the file system that holds them.
            lines << rel + " dir " + mode;
        } else {
            const QByteArray data = content(info.filePath());
            // Hashes are compared only within one process, so it does not matter whether qHash
            // gives other values in another run.
            lines << QStringLiteral("%1 file %2 %3 %4").arg(rel, mode).arg(data.size()).arg(qHash(data));
        }
    }
    // QDirIterator promises no order, so equal trees could list their entries differently without
    // this.
    lines.sort();
    return lines;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Reads the first 8 bytes of a storage file, where a change of nonce shows. A missing file or a
// folder gives an empty array and a shorter file gives fewer bytes; the caller checks for exactly
// 8 before it compares.
QByteArray header(const QString &storagePath)
{
    QFile f(storagePath);
    return f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray();
}

// 32 hex digits, so 16 bytes. The daemon receives the text itself, while the reference decryption
// gets the bytes through fromHex; both must come from this one constant.
const QByteArray kKeyText = "00112233445566778899001122334455";

// The daemon serving a drive, and the client's end of its socket.
class ChildDrive
{
public:
    // Only the storage folder is made here. The constructor starts nothing, so start() has to be
    // called and its result checked.
    ChildDrive()
    {
        mount = m_dir.filePath("drive");
        storage = m_dir.filePath(".drive-encrypted");
        QDir().mkpath(storage);
    }

    // Covers the ways out that skip stop(), such as a failed check in the middle of a run. The
    // exit event comes first so that the daemon can end by itself; killing is for a child that
    // never connected or does not react in time. After a successful stop() the process is no
    // longer running and nothing happens here.
    ~ChildDrive()
    {
        if (m_peer && m_process.state() != QProcess::NotRunning) {
            m_peer->answer(1, {{"event", "exit"}});
            m_process.waitForFinished(20000);
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // A socket file left by a run that was killed would make listen() fail.
        QLocalServer::removeServer(runtime + "/qelo");
        // Listening has to begin before the process starts, because the child connects to this
        // socket.
        if (!m_server.listen(runtime + "/qelo"))
            return false;
        QProcessEnvironment env =
            daemonEnvironment(QProcessEnvironment::systemEnvironment(), mount, storage, QString::fromLatin1(kKeyText));
        env.insert("VANTOREL_LOG_LEVEL", "ERROR");
        m_process.setProcessEnvironment(env);
        // The child's output goes straight to that of the test, so nobody has to read it and no
        // pipe can fill up.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(ENCRYPTED_PROGRAM), QStringList());
        if (!m_process.waitForStarted(5000) || !m_server.waitForNewConnection(15000))
            return false;
        m_peer = std::make_unique<Peer>(m_server.nextPendingConnection());
        // The ready request may be the first or the second message. It is answered under its own
        // id, and only then does the drive count as started; two messages without it are a
        // failure.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject message = m_peer->next();
            if (message.value("request").toString() == "ready") {
                m_peer->answer(message.value("id").toInt(), QJsonObject());
                return true;
            }
        }
        return false;
    }

    // Returns the daemon's exit code, -1 if it is still running after 20 seconds, or -2 if it
    // crashed. Needs a successful start(), since m_peer is used unchecked.
    int stop()
    {
        m_peer->answer(1, {{"event", "exit"}});
        if (!m_process.waitForFinished(20000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    QString mount;
    QString storage;

private:
    // Members are destroyed in reverse order, so the folder is removed last, after the process,
    // the server and the peer are gone.
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QProcess m_process;
    std::unique_ptr<Peer> m_peer;
};

// One file opened on both sides: fds[0] is on the drive and fds[1] in the plain folder, the same
// order as roots and outcomes. The name is the one used at opening; a later rename or unlink may
// have taken it away or given it to another file.
struct Handle
{
    int fds[2];
    QString name;
};

} // namespace

class RandomTest : public QObject
{
    Q_OBJECT

private:
    QRandomGenerator m_random;
    QStringList m_names;
    // Open handles, the same on both sides.
    QList<Handle> m_handles;

    QString pick() { return m_names[int(m_random.bounded(quint32(m_names.size())))]; }
    // Each mode leaves the owner reading and writing, and folderMode also leaves searching, so the
    // modes alone do not stop the owner from reaching an entry in later steps.
    mode_t fileMode() { return std::array<mode_t, 5>{0600, 0640, 0644, 0660, 0666}[size_t(below(5))]; }
    mode_t folderMode() { return std::array<mode_t, 5>{0700, 0750, 0755, 0770, 0777}[size_t(below(5))]; }
    // Gives 0 to n - 1. For n of 0 or less it gives 0 without drawing from the generator.
    int below(int n) { return n <= 0 ? 0 : int(m_random.bounded(quint32(n))); }

    QByteArray randomData(int n)
    {
        QByteArray data(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            data[i] = char(m_random.bounded(256));
        return data;
    }

    // Must be called before anything else can change errno. In the callers an open that failed is
    // passed on as -1, so the errno of open is the one recorded, and close comes only afterwards.
    static Outcome result(long rc)
    {
        Outcome o;
        o.result = rc;
        o.error = rc < 0 ? errno : 0;
        return o;
    }

    // Gives 0 for a name that does not exist. The callers ask the plain folder only, so that
    // offsets and sizes are drawn once and are the same for both sides.
    static off_t fileSize(const QString &root, const QString &name)
    {
        struct stat st;
        return ::stat(QFile::encodeName(root + "/" + name).constData(), &st) == 0 ? st.st_size : 0;
    }

private slots:
    void sameAsPlainFolder()
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("no FUSE device");
        bool ok = false;
        // A value that is unset or not a number leaves ok false and selects the default, so a run
        // without settings repeats the same sequence.
        quint32 seed = qEnvironmentVariableIntValue("DAEMON_RANDOM_SEED", &ok);
        if (!ok)
            seed = 20261217;
        int steps = qEnvironmentVariableIntValue("DAEMON_RANDOM_STEPS", &ok);
        if (!ok)
            steps = DAEMON_RANDOM_DEFAULT_STEPS;
        m_random.seed(seed);
        // The names overlap on purpose of the operations: "x" and "x/y" can become files or
        // folders, and "x/a" can only be made while "x" is a folder. Many steps therefore fail,
        // and the errno must then match too.
        m_names = QStringList{"a", "b", "c", "d", "x/a", "x/b", "x/y/c", "y", "x", "x/y"};

        // The daemon keeps umask 022; the callers here use none, so that a
        // mode masked a second time shows.
        const mode_t savedMask = ::umask(022);
        // Created while the umask is 022, which the child inherits when it starts.
        ChildDrive d;
        // Destroyed before the drive: open handles must not keep it busy.
        struct CloseHandles
        {
            QList<Handle> &handles;
            mode_t mask;
            ~CloseHandles()
            {
                for (const auto &h : handles) {
                    ::close(h.fds[0]);
                    ::close(h.fds[1]);
                }
                handles.clear();
                ::umask(mask);
            }
        } closeHandles{m_handles, savedMask};
        // The umask may drop to 0 only after the start. With a requested mode of 0666 the plain
        // folder then gets 666, while a drive that applied its own 022 would show 644.
        QVERIFY2(d.start(), "mount failed");
        ::umask(0);
        QTemporaryDir plainDir;
        const QString plain = plainDir.path();
        const QString drive = d.mount;

        for (int step = 0; step < steps; ++step) {
            const int op = below(14);
            // Emptying a file must give its storage a fresh nonce.
            QString emptied;
            QByteArray emptiedHeader;
            // Both names are drawn in every step, even where only a rename uses the second.
            // Adding, removing or moving a draw changes what a known seed replays.
            const QString name = pick();
            const QString other = pick();
            QString what;
            Outcome outcomes[2];
            const QString roots[2] = {drive, plain};

            switch (op) {
            case 0:
            case 1: { // write at a random place, often past the end
                const off_t size = fileSize(plain, name);
                // For a file of 1000 bytes this gives 0 to 70999, so most writes start past the
                // end and leave a gap that must read as zeros on both sides.
                const off_t offset = below(int(size) + 70000);
                const QByteArray data = randomData(below(140000));
                const mode_t mode = fileMode();
                what = QStringLiteral("write %1 at %2, %3 bytes").arg(name).arg(offset).arg(data.size());
                for (int i = 0; i < 2; ++i) {
                    const int fd = ::open(QFile::encodeName(roots[i] + "/" + name).constData(), O_WRONLY | O_CREAT, mode);
                    outcomes[i] = result(fd < 0 ? -1 : ::pwrite(fd, data.constData(), size_t(data.size()), offset));
                    if (fd >= 0)
                        ::close(fd);
                }
                break;
            }
            case 2: { // append
                const QByteArray data = randomData(below(5000));
                const mode_t mode = fileMode();
                what = QStringLiteral("append %1 bytes to %2").arg(data.size()).arg(name);
                for (int i = 0; i < 2; ++i) {
                    const int fd = ::open(QFile::encodeName(roots[i] + "/" + name).constData(),
                                          O_WRONLY | O_CREAT | O_APPEND, mode);
                    outcomes[i] = result(fd < 0 ? -1 : ::write(fd, data.constData(), size_t(data.size())));
                    if (fd >= 0)
                        ::close(fd);
                }
                break;
            }
            case 3: { // truncate down, up or to zero
                // One time in three the size is 0. Otherwise a file of 5000 bytes gets 0 to
                // 109999, which mostly makes it grow.
                const off_t size = below(3) == 0 ? 0 : below(int(fileSize(plain, name)) * 2 + 100000);
                if (size == 0) {
                    emptied = name;
                    // Has to be read before the truncation, as the old header is gone afterwards.
                    emptiedHeader = header(d.storage + "/" + name);
                }
                what = QStringLiteral("truncate %1 to %2").arg(name).arg(size);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::truncate(QFile::encodeName(roots[i] + "/" + name).constData(), size));
                break;
            }
            case 4: { // read a region
                const off_t size = fileSize(plain, name);
                // Reaches up to 9 bytes past the end, so reads that start at or behind the end,
                // and give 0 bytes, occur as well.
                const off_t offset = below(int(size) + 10);
                const int length = below(100000);
                what = QStringLiteral("read %1 at %2, %3 bytes").arg(name).arg(offset).arg(length);
                for (int i = 0; i < 2; ++i) {
                    const int fd = ::open(QFile::encodeName(roots[i] + "/" + name).constData(), O_RDONLY);
                    QByteArray buffer(length, '\0');
                    outcomes[i] = result(fd < 0 ? -1 : ::pread(fd, buffer.data(), size_t(length), offset));
                    if (outcomes[i].result > 0)
                        outcomes[i].data = buffer.left(int(outcomes[i].result));
                    if (fd >= 0)
                        ::close(fd);
                }
                break;
            }
            case 5:
                what = QStringLiteral("unlink %1").arg(name);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::unlink(QFile::encodeName(roots[i] + "/" + name).constData()));
                break;
            case 6: {
                const mode_t mode = folderMode();
                what = QStringLiteral("mkdir %1 mode %2").arg(name).arg(mode, 0, 8);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::mkdir(QFile::encodeName(roots[i] + "/" + name).constData(), mode));
                break;
            }
            case 7:
                what = QStringLiteral("rmdir %1").arg(name);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::rmdir(QFile::encodeName(roots[i] + "/" + name).constData()));
                break;
            case 8:
                what = QStringLiteral("rename %1 to %2").arg(name, other);
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::rename(QFile::encodeName(roots[i] + "/" + name).constData(),
                                                  QFile::encodeName(roots[i] + "/" + other).constData()));
                break;
            case 9: { // open a handle that stays open over later steps
                // With three handles open the step does nothing: both outcomes stay at their
                // defaults and compare equal, and the trees are still checked.
                if (m_handles.size() >= 3)
                    break;
                const bool truncate = below(4) == 0;
                const mode_t mode = fileMode();
                what = QStringLiteral("open %1%2").arg(name, truncate ? " with truncation" : "");
                if (truncate) {
                    emptied = name;
                    emptiedHeader = header(d.storage + "/" + name);
                }
                Handle h{{-1, -1}, name};
                for (int i = 0; i < 2; ++i) {
                    h.fds[i] = ::open(QFile::encodeName(roots[i] + "/" + name).constData(),
                                      O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0), mode);
                    outcomes[i] = result(h.fds[i] < 0 ? -1 : 0);
                }
                // Only a pair is kept. If one side opened and the other did not, the open one is
                // closed here and the comparison of outcomes below fails the test.
                if (h.fds[0] >= 0 && h.fds[1] >= 0)
                    m_handles.append(h);
                else
                    for (int fd : h.fds)
                        if (fd >= 0)
                            ::close(fd);
                break;
            }
            case 10: { // write through an open handle
                if (m_handles.isEmpty())
                    break;
                const Handle h = m_handles[below(m_handles.size())];
                const off_t offset = below(80000);
                const QByteArray data = randomData(below(20000));
                what = QStringLiteral("write handle of %1 at %2, %3 bytes").arg(h.name).arg(offset).arg(data.size());
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::pwrite(h.fds[i], data.constData(), size_t(data.size()), offset));
                break;
            }
            case 11: { // close a handle
                if (m_handles.isEmpty())
                    break;
                // Taken out of the list before closing, so that the cleanup cannot close the same
                // descriptors again.
                const Handle h = m_handles.takeAt(below(m_handles.size()));
                what = QStringLiteral("close handle of %1").arg(h.name);
                // The result of close is compared too, since a file system can report an error
                // there.
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::close(h.fds[i]));
                break;
            }
            case 12: { // read through an open handle
                if (m_handles.isEmpty())
                    break;
                const Handle h = m_handles[below(m_handles.size())];
                const off_t offset = below(90000);
                const int length = below(30000);
                what = QStringLiteral("read handle of %1 at %2, %3 bytes").arg(h.name).arg(offset).arg(length);
                for (int i = 0; i < 2; ++i) {
                    QByteArray buffer(length, '\0');
                    outcomes[i] = result(::pread(h.fds[i], buffer.data(), size_t(length), offset));
                    if (outcomes[i].result > 0)
                        outcomes[i].data = buffer.left(int(outcomes[i].result));
                }
                break;
            }
            case 13: { // ftruncate through an open handle, often to zero
                if (m_handles.isEmpty())
                    break;
                const Handle h = m_handles[below(m_handles.size())];
                const off_t size = below(2) == 0 ? 0 : below(100000);
                what = QStringLiteral("ftruncate handle of %1 to %2").arg(h.name).arg(size);
                // Only while the handle's file still has its name.
                struct stat open, named;
                // Compares the inode number the drive reports for the handle with that of the
                // storage entry under the old name. After a rename or unlink the name may belong
                // to another file, whose header has no reason to change, so the nonce check is
                // then left out.
                if (size == 0 && ::fstat(h.fds[0], &open) == 0
                    && ::stat(QFile::encodeName(d.storage + "/" + h.name).constData(), &named) == 0
                    && open.st_ino == named.st_ino) {
                    emptied = h.name;
                    emptiedHeader = header(d.storage + "/" + h.name);
                }
                for (int i = 0; i < 2; ++i)
                    outcomes[i] = result(::ftruncate(h.fds[i], size));
                break;
            }
            }

            const QString where = QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(what);
            // A failing check returns from this method at once; the handles are then closed and
            // the drive ended by the destructors. The message names seed and step, which is enough
            // to replay the run.
            QVERIFY2(outcomes[0] == outcomes[1],
                     qPrintable(where + " | drive " + describe(outcomes[0]) + " | plain " + describe(outcomes[1])));
            const QStringList expected = snapshot(plain, readAll);
            // Compared before the fsync below, so changes made through open handles must already
            // be visible on the drive while they may not yet be stored.
            QVERIFY2(snapshot(drive, readAll) == expected, qPrintable(where + " | drive tree differs"));
            // Changes through handles that stay open are stored at the
            // latest when they are synced.
            for (const auto &h : m_handles)
                ::fsync(h.fds[0]);
            // Decrypts with the reference code instead of the daemon, so an error that the daemon
            // makes the same way in writing and reading still shows.
            const QStringList stored = snapshot(d.storage, [](const QString &p) {
                return ctrref::decryptStorageFile(p, QByteArray::fromHex(kKeyText));
            }, true);
            QVERIFY2(stored == expected, qPrintable(where + " | storage differs"));
            // Skipped when the truncation failed or when there was no full 8-byte header before
            // it, since there is then no old nonce to compare with.
            if (!emptied.isEmpty() && outcomes[0].result == 0 && emptiedHeader.size() == 8)
                QVERIFY2(header(d.storage + "/" + emptied) != emptiedHeader,
                         qPrintable(where + " | nonce kept after emptying"));
        }
        // The handles have to be closed before stop(), or they would keep the drive busy.
        for (const auto &h : m_handles) {
            ::close(h.fds[0]);
            ::close(h.fds[1]);
        }
        // Without this the destructor of closeHandles would close the same descriptor numbers a
        // second time.
        m_handles.clear();
        // The daemon must also end normally with exit code 0; a crash or a time-out gives a
        // negative value here.
        QCOMPARE(d.stop(), 0);
    }
};

CORVANE_TEST_MAIN(RandomTest)
#include "tst_random.moc"
