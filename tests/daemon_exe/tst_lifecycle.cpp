// The program against a small socket server of the test: start-up, events,
// stop paths and exit codes.

#include "ClientPeer.h"
#include "CtrReference.h"
#include "DaemonEnvironment.h"
#include "TestMain.h"

#include "fuse_linux/MountPoint.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The root of a mount lies on another device than its parent, so the device numbers of the path
// and of its ".." differ. A path that cannot be examined counts as no mount point. That includes a
// mount whose daemon has died, so many tests check isStaleMount as well.
bool isMountPoint(const QString &path)
{
    struct stat a, b;
    const QByteArray p = QFile::encodeName(path);
    return ::stat(p.constData(), &a) == 0 && ::stat((p + "/..").constData(), &b) == 0 && a.st_dev != b.st_dev;
}

// ENOTCONN is what the kernel answers for a FUSE mount whose serving process is gone. errno is
// read only after statfs has failed, as a successful call leaves it with no meaning.
bool isStaleMount(const QString &path)
{
    // statfs always reaches the file system; stat may answer from a cache.
    struct statfs st;
    return ::statfs(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOTCONN;
}

} // namespace

// Runs the real daemon as a child process, with the test playing its client on a local socket. For
// each test and data row, init makes a fresh folder and listens, the test starts the daemon and
// drives it, and cleanup kills what still runs and releases the drive. Most tests go through
// startMounted, which leaves the daemon's first poll unanswered. Answering that poll is how a test
// sends an event such as "exit" or "log". finish then waits for the process, after which the log
// is complete and can be read.
class LifecycleTest : public QObject
{
    Q_OBJECT

private:
    // Holds the mount point, the storage folder and the log of one test, so it has to outlive both
    // the daemon and the mount.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QLocalServer> m_server;
    // Replaced by each start. A test that starts the daemon twice has to end the first process
    // before the second start.
    std::unique_ptr<QProcess> m_process;
    QString m_mount;
    QString m_storage;
    QString m_logFile;

    // Folder of the sockets: "qelo" for the requests and "qelo-breakpad" for the crash server.
    QString runtime() const { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }

    // Built from the members at the moment of the call, so a test that wants another path, as
    // unwritableLogFile does, must change the member first. The result is a copy that tests alter
    // freely before they start the daemon.
    QProcessEnvironment environment() const
    {
        // The key is 32 hex digits, so 16 bytes or 128 bits. sharedMappingSurvivesStop decrypts
        // with the same text, and the two must stay equal.
        QProcessEnvironment env = daemonEnvironment(QProcessEnvironment::systemEnvironment(), m_mount, m_storage,
                                                    "00112233445566778899001122334455");
        // Several tests look for INFO lines in the log. Tests about DEBUG lines or about the level
        // itself override this value.
        env.insert("VANTOREL_LOG_LEVEL", "INFO");
        env.insert("VANTOREL_LOG_FILE", m_logFile);
        env.insert("VANTOREL_BRAND", "Test Drive");
        return env;
    }

    void listen()
    {
        m_server = std::make_unique<QLocalServer>();
        // A socket file left by a run that was killed would make listen fail because the address
        // is in use.
        QLocalServer::removeServer(runtime() + "/qelo");
        QVERIFY(m_server->listen(runtime() + "/qelo"));
    }

    // Returns as soon as the process runs, without waiting for a connection or the mount. A failed
    // QVERIFY leaves just this helper: the failure is recorded and the caller carries on.
    void startDaemon(const QProcessEnvironment &env)
    {
        m_process = std::make_unique<QProcess>();
        // Tests look for messages with readAll, and merging lets them find a message whichever of
        // the two output streams it was written to.
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setProcessEnvironment(env);
        m_process->start(QStringLiteral(ENCRYPTED_PROGRAM), QStringList());
        QVERIFY(m_process->waitForStarted(5000));
    }

    // Starts a daemon, answers its "ready" and returns the held poll's id.
    int startMounted(std::unique_ptr<Peer> &peer, const QProcessEnvironment &env)
    {
        // The handshake has a fixed order: the daemon connects, sends a poll with id 1, then sends
        // "ready" once the drive is up. Any departure from it gives -1. On success the result is
        // 1, the id of the poll still waiting for its answer.
        startDaemon(env);
        if (!m_server->waitForNewConnection(15000))
            return -1;
        peer = std::make_unique<Peer>(m_server->nextPendingConnection());
        const QJsonObject poll = peer->next();
        // The poll is checked but not answered. Its answer is kept for the test, which can then
        // choose the moment and the event.
        if (poll.value("request").toString() != "poll" || poll.value("id").toInt() != 1)
            return -1;
        const QJsonObject ready = peer->next();
        // The pid goes through a variant to a 64-bit integer, so that it compares with processId
        // in the same type.
        if (ready.value("request").toString() != "ready"
            || ready.value("body").toObject().value("pid").toVariant().toLongLong() != m_process->processId())
            return -1;
        peer->answer(ready.value("id").toInt(), QJsonObject());
        // "ready" promises a usable drive, so the mount has to be visible at once, with no waiting
        // or retrying.
        return isMountPoint(m_mount) ? 1 : -1;
    }

    int startMounted(std::unique_ptr<Peer> &peer) { return startMounted(peer, environment()); }

    // Gives the exit code, or a negative value that no exit code can equal: -1 if the daemon still
    // runs after the timeout, -2 if a signal ended it. A test can therefore compare the result
    // with one number and catch a hang or a crash too.
    int finish(int timeoutMs = 20000)
    {
        if (!m_process->waitForFinished(timeoutMs))
            return -1;
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -2;
    }

    // Reads the file anew on each call. Tests call it after finish, when the daemon can add no
    // more lines.
    QByteArray logText() const
    {
        QFile f(m_logFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void init()
    {
        // A skip at this point leaves the members null, which is why cleanup checks the process
        // and the folder before using them.
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("no FUSE device");
        m_dir = std::make_unique<QTemporaryDir>();
        m_mount = m_dir->filePath("Drive");
        m_storage = m_dir->filePath(".Drive-encrypted");
        m_logFile = m_dir->filePath("daemon.log");
        // Only the storage folder is made here, because the daemon refuses to start without it.
        // The mount folder is left for the daemon to create.
        QDir().mkpath(m_storage);
        listen();
    }

    // Also runs after a failed test, so it may find a running daemon or a drive still mounted. The
    // order matters: the process ends first, then the mount is detached, and the temporary folder
    // goes last. Removing that folder earlier would reach into the drive.
    void cleanup()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        // A daemon that was just killed had no chance to unmount and leaves a stale mount, which
        // isMountPoint does not see. Hence both checks.
        if (m_dir && (isMountPoint(m_mount) || isStaleMount(m_mount)))
            orbelin::daemon::MountPoint::detach(QFile::encodeName(m_mount).toStdString());
        // The output has to be read before the process object is reset, since its buffer goes with
        // it.
        if (QTest::currentTestFailed() && m_process)
            qWarning() << "daemon output:" << m_process->readAll();
        m_process.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Follows the request ids through a whole session: the first poll is 1, "ready" takes 2, and
    // the poll sent after the log event is 3. The exit event then answers poll 3.
    void readyLogAndExit()
    {
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        peer->answer(1, {{"event", "log"}, {"level", "ERROR"}});
        const QJsonObject poll = peer->next();
        QCOMPARE(poll.value("request").toString(), QStringLiteral("poll"));
        QCOMPARE(poll.value("id").toInt(), 3);
        peer->answer(3, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        QVERIFY(!isMountPoint(m_mount));
        const QByteArray log = logText();
        QVERIFY(log.contains("FS driver mounted"));
        QVERIFY(log.contains("Changing log severity to ERROR"));
        // The daemon writes this line at INFO, so its absence shows that the new level took effect
        // before the exit event was handled.
        QVERIFY2(!log.contains("Got exit event"), "INFO line written after the level became ERROR");
    }

    void stopPaths_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("socket closed") << "close";
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("SIGINT") << "int";
        QTest::newRow("SIGHUP") << "hup";
    }

    // Each way of stopping must end in exit code 0, with the drive released and a file written
    // beforehand complete in storage.
    void stopPaths()
    {
        QFETCH(QString, how);
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        QFile file(m_mount + "/kept.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("kept"), qint64(4));
        file.close();
        // abort drops the connection at once, so the daemon sees its client vanish without any
        // exit event.
        if (how == "close")
            peer->socket()->abort();
        else
            ::kill(pid_t(m_process->processId()), how == "term" ? SIGTERM : how == "int" ? SIGINT : SIGHUP);
        QCOMPARE(finish(), 0);
        QVERIFY(!isMountPoint(m_mount));
        // The stored file is 8 bytes longer than its content: 4 bytes written through the drive
        // give 12 in storage.
        QCOMPARE(QFileInfo(m_storage + "/kept.txt").size(), qint64(12));
    }

    void stopWhileInUse()
    {
        // Open files and a working folder inside the drive do not hold
        // the daemon up; afterwards they report a lost connection.
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        QVERIFY(QDir().mkpath(m_mount + "/inside"));
        const int fd = ::open(QFile::encodeName(m_mount + "/inside/open.txt").constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        const int folder = ::open(QFile::encodeName(m_mount + "/inside").constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(folder >= 0);
        // And one removed while open.
        const QByteArray removedPath = QFile::encodeName(m_mount + "/inside/removed.txt");
        const int removed = ::open(removedPath.constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(removed >= 0);
        // The file now has no name but still has an open descriptor, a third kind of use besides
        // the open file and the open folder.
        QCOMPARE(::unlink(removedPath.constData()), 0);
        peer->answer(1, {{"event", "exit"}});
        // The code is kept and compared only after the three descriptors are closed, because a
        // failing QCOMPARE returns at once and would leave them open.
        const int code = finish();
        // Has to come after finish, to show what a program still holding the file gets once the
        // daemon is gone.
        const ssize_t writeAfter = ::pwrite(fd, "x", 1, 0);
        ::close(fd);
        ::close(folder);
        ::close(removed);
        QCOMPARE(code, 0);
        QCOMPARE(writeAfter, ssize_t(-1));
        // Both checks are needed: a mount left behind without its daemon makes isMountPoint answer
        // false just as a released one does.
        QVERIFY(!isMountPoint(m_mount) && !isStaleMount(m_mount));
    }

    void exitBeforeMounted()
    {
        // The first poll is answered with "exit" before the drive is up: the
        // stop must neither hang on the mount in progress nor leave it
        // behind. Stopped before mounting began gives 209; stopped while
        // mounting gives the driver's result after unmounting.
        startDaemon(environment());
        // startMounted does not fit here, as it waits for "ready" and leaves the poll unanswered,
        // while this test must answer before the mount is up.
        QVERIFY(m_server->waitForNewConnection(15000));
        Peer peer(m_server->nextPendingConnection());
        const QJsonObject poll = peer.next();
        QCOMPARE(poll.value("request").toString(), QStringLiteral("poll"));
        peer.answer(poll.value("id").toInt(), {{"event", "exit"}});
        const int code = finish();
        // Which code comes depends on how far the start-up had got when the event arrived, so both
        // are right.
        QVERIFY2(code == 0 || code == 209, qPrintable(QString::number(code)));
        // A drive mounted just before the event was handled may have been
        // announced; no poll follows the exit.
        const QJsonObject after = peer.next(500);
        QVERIFY(after.isEmpty() || after.value("request").toString() == QStringLiteral("ready"));
        QVERIFY(peer.next(500).isEmpty());
        QVERIFY(!isMountPoint(m_mount) && !isStaleMount(m_mount));
        QVERIFY(logText().contains("Driver thread joined"));
    }

    // Removes a folder first while it holds a file and then when it is empty, and checks what the
    // daemon logs for each step. The level has to be DEBUG, set over the INFO of environment().
    void folderRemovalLogLines()
    {
        QProcessEnvironment env = environment();
        env.insert("VANTOREL_LOG_LEVEL", "DEBUG");
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer, env), 1);
        QVERIFY(QDir().mkpath(m_mount + "/full"));
        QFile inner(m_mount + "/full/inner.txt");
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        const QByteArray full = QFile::encodeName(m_mount + "/full");
        QCOMPARE(::rmdir(full.constData()), -1);
        QCOMPARE(errno, ENOTEMPTY);
        QVERIFY(inner.remove());
        QCOMPARE(::rmdir(full.constData()), 0);
        // Storage uses the same names as the drive, so the folder has to be gone there too and not
        // just hidden from the drive.
        QVERIFY(!QFileInfo::exists(m_storage + "/full"));
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        const QByteArray log = logText();
        // The paths in the log start at the root of the drive, "/full" and not the full path of
        // the mount. The missing line itself serves as the failure message.
        for (const char *line : {"Cannot delete folder /full as it is not empty (found file 'inner.txt').",
                                 "File /full/inner.txt deleted", "Folder /full is safe to delete.",
                                 "Folder /full deleted"})
            QVERIFY2(log.contains(line), line);
    }

    void badAnswers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("not JSON") << QByteArray("{oops\n") << "Error ";
        // Id 1 belongs to the held poll and id 2 was the answered "ready", so 7 matches no
        // request. The two rows after this one do use id 1 and fail on their content instead.
        QTest::newRow("unknown id") << QByteArray("{\"body\":{},\"id\":7}\n") << "Unknown command id: '7'";
        QTest::newRow("poll answer without event") << QByteArray("{\"body\":{},\"id\":1}\n") << "Error ";
        QTest::newRow("log event without level") << QByteArray("{\"body\":{\"event\":\"log\"},\"id\":1}\n")
                                                  << "Error ";
    }

    void badAnswers()
    {
        // A bad line from the client ends the daemon with 217, and the drive
        // is released on the way out.
        QFETCH(QByteArray, line);
        QFETCH(QString, logLine);
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        // Written straight to the socket, because the rows include text that is not JSON and could
        // not be built as an object. Each row carries its own line end, which closes the message.
        peer->socket()->write(line);
        // No event loop runs inside the test function, so the wait is what pushes the bytes out.
        peer->socket()->waitForBytesWritten(5000);
        QCOMPARE(finish(), 217);
        QVERIFY(!isMountPoint(m_mount) && !isStaleMount(m_mount));
        const QByteArray log = logText();
        QVERIFY2(log.contains(logLine.toUtf8()), log.constData());
        QVERIFY(log.contains("FS driver stopped"));
    }

    // Each row spoils one thing in an otherwise good setup. An empty variable name leaves the
    // environment as it is, as in the row without a client.
    void startFailures_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value"); // "-" removes the variable
        QTest::addColumn<bool>("serverListens");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("missing storage") << "VANTOREL_STORAGE" << "-" << true << 217
                                         << "Driver storage location not specified";
        QTest::newRow("missing method") << "VANTOREL_METHOD" << "-" << true << 217
                                        << "Only AES128 encryption mode supported";
        // Four hex digits are 2 bytes, so the message reports 16 bits against the expected 128.
        QTest::newRow("short key") << "VANTOREL_KEY" << "0011" << true << 217 << "Invalid key size, expected 128 got 16!";
        QTest::newRow("storage folder missing") << "VANTOREL_STORAGE" << "/nonexistent/storage" << true << 217
                                                << "Unable to open storage folder";
        QTest::newRow("no client") << "" << "" << false << 217 << "Unable to connect to pipe";
        // The numbers at the end of this message and the next are Linux error codes: 20 is
        // ENOTDIR, for a file where a folder is needed, and 2 is ENOENT, for a missing parent.
        QTest::newRow("mount path is a file") << "VANTOREL_MOUNT" << "file" << true << 210
                                              << "Unable to set mount directory attributes: 20";
        QTest::newRow("mount parent missing") << "VANTOREL_MOUNT" << "missing/Drive" << true << 210
                                              << "Unable to create mount directory: 2";
    }

    void startFailures()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, serverListens);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        // Destroying the server closes its socket, so the daemon finds nobody to connect to.
        if (!serverListens)
            m_server.reset();
        QProcessEnvironment env = environment();
        if (value == "-") {
            env.remove(variable);
        } else if (variable == "VANTOREL_MOUNT") {
            const QString path = m_dir->filePath(value);
            // Only this value gets something created at its path. For "missing/Drive" the parent
            // is left out on purpose.
            if (value == "file") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            env.insert(variable, path);
        } else if (!variable.isEmpty()) {
            env.insert(variable, value);
        }
        startDaemon(env);
        QCOMPARE(finish(), exitCode);
        const QByteArray text = m_process->readAll();
        QVERIFY2(text.contains(output.toUtf8()), text.constData());
    }

    // An upper-case D at the start is enough for DEBUG, as "Dx" shows, while "debug" falls back to
    // INFO with a notice. An empty value and an absent variable also give INFO but are told apart
    // by their notices. An empty notice in a row means that none is checked.
    void startLogLevel_data()
    {
        QTest::addColumn<QString>("level"); // "-" leaves the variable out
        QTest::addColumn<bool>("debugLines");
        QTest::addColumn<QString>("notice");
        QTest::newRow("DEBUG") << "DEBUG" << true << QString();
        QTest::newRow("any D word") << "Dx" << true << QString();
        QTest::newRow("lower case") << "debug" << false << "Invalid log level value, logging to level INFO. ";
        QTest::newRow("empty") << "" << false << "Invalid log level value, logging to level INFO. ";
        QTest::newRow("absent") << "-" << false
            << "Log level not specified, logging to level INFO. Use environment variable VANTOREL_LOG_LEVEL to specify the severity";
    }

    void startLogLevel()
    {
        QFETCH(QString, level);
        QFETCH(bool, debugLines);
        QFETCH(QString, notice);
        QProcessEnvironment env = environment();
        if (level == "-")
            env.remove("VANTOREL_LOG_LEVEL");
        else
            env.insert("VANTOREL_LOG_LEVEL", level);
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer, env), 1);
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        const QByteArray output = m_process->readAll();
        // Every run sends at least a poll and "ready", so this line is certain to turn up when
        // DEBUG is on and makes a good marker for the level.
        QCOMPARE(logText().contains("Sending request ID"), debugLines);
        // The added line end requires the notice to finish its line, including the trailing space
        // that two of the texts have.
        if (!notice.isEmpty())
            QVERIFY2(output.contains(notice.toUtf8() + '\n'), output.constData());
    }

    void unwritableLogFile()
    {
        // Set before startMounted, which builds the environment from this member.
        m_logFile = m_dir->filePath("missing-folder/daemon.log");
        // With a plain file as the parent, opening the log fails even for root, which a folder
        // without write permission would not ensure. The daemon must still mount and end normally.
        QFile blocker(m_dir->filePath("missing-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        QVERIFY(m_process->readAll().contains("Unable to open the log file"));
    }

    // The log is the user's alone whatever the umask, also a file an older
    // run left open to others; the drive's own files keep the umask.
    void logFileIsPrivate_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("umask 022") << 022 << false;
        // With no umask at all nothing is masked away, so the mode 0600 has to come from the
        // daemon itself.
        QTest::newRow("umask 000") << 0 << false;
        QTest::newRow("older file, umask 022") << 022 << true;
    }

    void logFileIsPrivate()
    {
        QFETCH(int, umask);
        QFETCH(bool, olderFile);
        if (olderFile) {
            QFile old(m_logFile);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.close();
            // Set explicitly, since the mode given at creation depends on the umask the test runs
            // under.
            QCOMPARE(::chmod(QFile::encodeName(m_logFile).constData(), 0644), 0);
        }
        // A child process inherits the umask, so it is changed just around the start. The local
        // variable hides the function of the same name, hence the "::".
        const mode_t previous = ::umask(mode_t(umask));
        std::unique_ptr<Peer> peer;
        // The result is stored and compared after the umask is restored. A failing QCOMPARE here
        // would return early and leave the changed umask for the tests that follow.
        const int mounted = startMounted(peer);
        ::umask(previous);
        QCOMPARE(mounted, 1);
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(m_logFile).constData(), &st), 0);
        // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits,
        // so a stray special bit would fail the test too.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    void refusesForeignSocket()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to hand the socket to another user");
        // The daemon runs as root as well, and root is not held back by permission bits. A refused
        // connection therefore comes from the owner of the socket.
        QCOMPARE(::chown(QFile::encodeName(runtime() + "/qelo").constData(), 65534, 65534), 0);
        startDaemon(environment());
        QCOMPARE(finish(), 217);
        QVERIFY(m_process->readAll().contains("Unable to connect to pipe"));
        QVERIFY(!m_server->hasPendingConnections());
    }

    // A killed daemon leaves its mount behind, and the next start on the same path has to clear it
    // and mount again.
    void staleMountIsCleared()
    {
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        m_process->kill();
        m_process->waitForFinished(5000);
        // Confirms the starting condition; without a stale mount the second start would prove
        // nothing.
        QVERIFY(isStaleMount(m_mount));
        peer.reset();
        // The server still listens, so the new daemon connects to it. Its request ids begin again
        // at 1.
        QCOMPARE(startMounted(peer), 1);
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        QVERIFY(!isMountPoint(m_mount) && !isStaleMount(m_mount));
    }

    // The crash server has to listen before the daemon starts, because the daemon contacts it
    // during start-up and is told there where dumps go. That exchange comes before the normal
    // connection, so startMounted cannot be used.
    void crashLeavesDump()
    {
        QTemporaryDir dumps;
        QLocalServer crashServer;
        QLocalServer::removeServer(runtime() + "/qelo-breakpad");
        QVERIFY(crashServer.listen(runtime() + "/qelo-breakpad"));

        startDaemon(environment());
        QVERIFY(crashServer.waitForNewConnection(10000));
        Peer crash(crashServer.nextPendingConnection());
        const QJsonObject hello = crash.next();
        QCOMPARE(hello.value("program").toString(), QStringLiteral("encrypted"));
        QCOMPARE(hello.value("pid").toVariant().toLongLong(), m_process->processId());
        crash.send({{"dumps", dumps.path()}});

        QVERIFY(m_server->waitForNewConnection(15000));
        Peer peer(m_server->nextPendingConnection());
        QCOMPARE(peer.next().value("request").toString(), QStringLiteral("poll"));
        QCOMPARE(peer.next().value("request").toString(), QStringLiteral("ready"));

        // Taken before the crash, since processId gives 0 once the process has ended and the dump
        // name needs the number.
        const qint64 pid = m_process->processId();
        ::kill(pid_t(pid), SIGSEGV);
        // The daemon must still die from the signal after writing its dump, and not turn the crash
        // into an ordinary exit.
        QCOMPARE(finish(), -2);
        const QString name = QStringLiteral("encrypted-%1.dmp").arg(pid);
        QCOMPARE(crash.next().value("dump").toString(), name);
        QFile dump(dumps.filePath(name));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray content = dump.readAll();
        // SIGSEGV is signal 11 on Linux.
        QVERIFY(content.contains("signal 11"));
        QVERIFY(content.contains("backtrace"));
        QVERIFY(logText().contains("Started out-of-process exception handler."));
    }

    void clientThatStopsReading_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("exit event") << "exit";
    }

    void clientThatStopsReading()
    {
        // The client keeps answering polls but reads nothing, until the
        // daemon's sends back up. A stop must still end the daemon and
        // release the drive: its sends give up instead of blocking.
        QFETCH(QString, how);
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        // Sending on the bare descriptor avoids the socket's own waits, which could also take in
        // what the daemon has sent. Its requests have to stay unread for the buffers to fill.
        const int fd = int(peer->socket()->socketDescriptor());
        // What is left of the current answer. A send may take just part of it, and the rest goes
        // first in the next round.
        QByteArray pending;
        int id = 1;
        for (;;) {
            if (pending.isEmpty()) {
                pending = QJsonDocument(QJsonObject{{"body", QJsonObject{{"event", "log"}, {"level", "INFO"}}},
                                                    {"id", id}})
                              .toJson(QJsonDocument::Compact)
                    + '\n';
                // Ids run 1, 3, 4, 5 and so on, as "ready" used 2. The id moves on as soon as a
                // line is built, so after the loop it is the next unused one, which the exit event
                // takes.
                id = id == 1 ? 3 : id + 1;
            }
            pollfd p = {fd, POLLOUT, 0};
            if (::poll(&p, 1, 1500) <= 0 || (p.revents & (POLLERR | POLLHUP)))
                break; // nothing taken for a while: the daemon hangs in a send, or is gone
            // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would
            // end the test program. MSG_DONTWAIT keeps the test from blocking when there is room
            // for only part of the line.
            const ssize_t n = ::send(fd, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            // EAGAIN just means that the buffer is full, so the loop goes back to waiting in poll.
            if (n < 0 && errno != EAGAIN)
                break;
            if (n > 0)
                pending.remove(0, int(n));
        }
        if (how == "term") {
            ::kill(pid_t(m_process->processId()), SIGTERM);
        } else {
            const QByteArray exit = QJsonDocument(QJsonObject{{"body", QJsonObject{{"event", "exit"}}}, {"id", id}})
                                        .toJson(QJsonDocument::Compact)
                + '\n';
            ::send(fd, exit.constData(), size_t(exit.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        const int code = finish();
        // The daemon may stop in good order or fail on the blocked connection. What counts is that
        // it ends in time and releases the drive.
        QVERIFY2(code == 0 || code == 217, qPrintable(QString::number(code)));
        QVERIFY(!isMountPoint(m_mount) && !isStaleMount(m_mount));
    }

    void sharedMappingSurvivesStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit") << "exit";
        QTest::newRow("SIGTERM") << "term";
    }

    void sharedMappingSurvivesStop()
    {
        // Bytes written through a shared mapping are dirty pages of the
        // kernel until written back; a stop writes them back first.
        QFETCH(QString, how);
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        const int size = 1 << 20;
        const int fd = ::open(QFile::encodeName(m_mount + "/mapped").constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        // The file needs its full length before the mapping is used, as touching pages beyond its
        // end raises SIGBUS.
        QCOMPARE(::ftruncate(fd, size), 0);
        void *map = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        QVERIFY(map != MAP_FAILED);
        // Removes the mapping on every way out, also when a check below returns early. It is set
        // up after the MAP_FAILED check, so it never gets an invalid address.
        struct Unmap
        {
            void *map;
            size_t size;
            ~Unmap() { if (map) ::munmap(map, size); }
        } unmap{map, size_t(size)};
        QByteArray data(size, Qt::Uninitialized);
        // The fixed seed gives the same bytes in each run. The 1048576 bytes are filled as 262144
        // words of 4 bytes.
        QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
        // Still mapped when the stop comes: a close would write it back.
        std::memcpy(map, data.constData(), size_t(size));
        if (how == "term")
            ::kill(pid_t(m_process->processId()), SIGTERM);
        else
            peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        QVERIFY(!isMountPoint(m_mount) && !isStaleMount(m_mount));
        // Reads the stored file without the daemon and decrypts it apart from the daemon's code
        // path, so bytes that stayed behind in the kernel would show as a difference.
        QVERIFY(ctrref::decryptStorageFile(m_storage + "/mapped", QByteArray::fromHex("00112233445566778899001122334455"))
                == data);
    }

    void driverExitCodes_data()
    {
        QTest::addColumn<QString>("fuseDevice"); // what stands in for /dev/fuse; empty: the real one
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("stop during start-up") << QString() << 209 << "before mounting, stopping";
        QTest::newRow("no FUSE device") << "file" << 211 << "FUSE device not available";
        QTest::newRow("mount refused") << "/dev/null" << 215 << "FUSE main result -5";
    }

    void driverExitCodes()
    {
        QFETCH(QString, fuseDevice);
        QFETCH(int, exitCode);
        QFETCH(QString, logLine);
        // An empty device selects the signal during start-up. The other rows swap the device and
        // need more rights.
        if (fuseDevice.isEmpty()) {
            // Held in start-up by a crash server that does not answer, the
            // daemon gets SIGTERM: it must not mount afterwards.
            QLocalServer crashServer;
            QLocalServer::removeServer(runtime() + "/qelo-breakpad");
            QVERIFY(crashServer.listen(runtime() + "/qelo-breakpad"));
            startDaemon(environment());
            QVERIFY(crashServer.waitForNewConnection(10000));
            Peer crash(crashServer.nextPendingConnection());
            QCOMPARE(crash.next().value("program").toString(), QStringLiteral("encrypted"));
            ::kill(pid_t(m_process->processId()), SIGTERM);
            QCOMPARE(finish(), exitCode);
        } else {
            // The device replaced in a mount namespace of the daemon's own.
            if (::geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
                QSKIP("needs root and unshare");
            QString device = fuseDevice;
            if (device == "file") {
                device = m_dir->filePath("not-a-device");
                QFile f(device);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            m_process = std::make_unique<QProcess>();
            m_process->setProcessChannelMode(QProcess::MergedChannels);
            m_process->setProcessEnvironment(environment());
            // Private propagation keeps the replaced device out of the test's own namespace. In
            // the shell command "$0" is the daemon and "$1" the device. exec puts the daemon in
            // the place of the shell, so the exit code that finish returns is the daemon's.
            m_process->start("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                                         "mount --bind \"$1\" /dev/fuse && exec \"$0\"",
                                         QStringLiteral(ENCRYPTED_PROGRAM), device});
            QVERIFY(m_process->waitForStarted(5000));
            QCOMPARE(finish(), exitCode);
        }
        QVERIFY(!isMountPoint(m_mount));
        QVERIFY2(logText().contains(logLine.toUtf8()), logText().constData());
    }

    void keyTextLeavesTheDaemon()
    {
        // Once the key schedule is made, the key text is neither in the
        // daemon's environment nor anywhere in its memory.
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        const QByteArray key = environment().value("VANTOREL_KEY").toLatin1();
        const QString proc = QStringLiteral("/proc/%1/").arg(m_process->processId());
        QFile environ(proc + "environ");
        QVERIFY(environ.open(QIODevice::ReadOnly));
        const QByteArray environText = environ.readAll();
        // A variable known to be there proves that the environment was really read. Without it, an
        // empty read would pass the next check.
        QVERIFY(environText.contains("VANTOREL_STORAGE="));
        QVERIFY(!environText.contains(key));
        QFile maps(proc + "maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QFile memory(proc + "mem");
        QVERIFY(memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        qint64 scanned = 0;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A line of the map begins with an address range and its rights, such as "1000-3000
            // r--p", which here means 8192 bytes from 0x1000. Ranges without read permission are
            // passed over, as are two special kernel ranges.
            if (fields.size() < 2 || !fields[1].startsWith('r') || line.contains("[vvar]") || line.contains("[vsyscall]"))
                continue;
            const QList<QByteArray> range = fields[0].split('-');
            const qint64 from = range[0].toLongLong(nullptr, 16);
            const qint64 to = range[1].toLongLong(nullptr, 16);
            if (!memory.seek(from))
                continue;
            const QByteArray bytes = memory.read(to - from);
            // Counts what was really read, so that the check after the loop fails if no range
            // could be read at all.
            scanned += bytes.size();
            QVERIFY2(!bytes.contains(key), line.constData());
        }
        QVERIFY(scanned > 0);
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
    }

    // Nobody listens on the crash socket here. The daemon must note that in its log and otherwise
    // mount, run and stop as usual.
    void noCrashServer()
    {
        std::unique_ptr<Peer> peer;
        QCOMPARE(startMounted(peer), 1);
        peer->answer(1, {{"event", "exit"}});
        QCOMPARE(finish(), 0);
        QVERIFY(logText().contains("Could not start out-of-process exception handler."));
    }
};

CORVANE_TEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
