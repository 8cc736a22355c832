// The crash layer with real processes: the "-oop" server, a registered
// helper that crashes, and the drive daemon.

#include "DaemonEnvironment.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "core/CrashClient.h"
#include "core/CrashReporting.h"
#include "core/CrashServer.h"
#include "core/SocketFolder.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Gives an empty array when the file cannot be opened. serverLog() can therefore be polled with
// QTRY_VERIFY before the server has created its log: the text is not found yet and the next round
// looks again.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets its own folder tree from init(), starts the programs it needs as child processes
// pointed at that tree through environment(), and then judges them by exit code, log text and dump
// files. Nothing is shared between tests except this process's own environment, which
// readinessInTwoPiecesSwitchesOnce changes.
class TestCrash : public QObject
{
    Q_OBJECT

private:
    // Replaced in init() before each test function and data row. The old folder is deleted at that
    // moment, so sockets, logs and dumps of one run cannot be found by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runtime;
    QString m_dumps;
    // Handed to children as XDG_CACHE_HOME, which keeps their cache out of the user's home and
    // lets serverLog() find the fallback log.
    QString m_serverCache;

    // Starts from the system environment so children keep settings such as library paths, then
    // overrides the three that decide where sockets, caches and dumps go. The dump folder is a
    // parameter because unusableDumpFolderEndsWith201 passes one that cannot be created.
    QProcessEnvironment environment(const QString &dumps) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        env.insert("XDG_CACHE_HOME", m_serverCache);
        env.insert(QLatin1String(crashDumpFolderVariable), dumps);
        return env;
    }

    // Starts a crash server and waits for its readiness line.
    std::unique_ptr<QProcess> startServer(const QString &dumps, QByteArray *firstOutput = nullptr)
    {
        // The caller owns the process. Destroying a QProcess kills a child that still runs, so a
        // QVERIFY that returns early from a test leaves no server behind.
        auto server = std::make_unique<QProcess>();
        server->setProcessEnvironment(environment(dumps));
        server->start(QStringLiteral(CLIENT_PROGRAM), {QStringLiteral("-oop")});
        if (!server->waitForStarted(5000))
            return nullptr;
        QByteArray out;
        // Stops at the first newline, or when waitForReadyRead gives up after ten silent seconds
        // or because the process ended. A server that exits without a readiness line therefore
        // still comes back as a non-null process, and the tests for exit code 201 depend on that.
        while (!out.contains('\n') && server->waitForReadyRead(10000))
            out += server->readAllStandardOutput();
        if (firstOutput)
            *firstOutput = out;
        return server;
    }

    // Lies below the XDG_RUNTIME_DIR that environment() hands to the server, so clients created in
    // this process meet the server there. The name has to stay the one the server listens on.
    QString socketPath() const { return m_runtime + "/qelo-breakpad"; }
    // Beside the client's dumps; in the server's own cache only when that folder is unusable.
    QString serverLog() const
    {
        const QString beside = m_dumps + "/breakpad.log";
        const QString own = m_serverCache + "/Calvenor Corvane Client/breakpad.log";
        return QString::fromUtf8(readAll(QFile::exists(beside) ? beside : own));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_runtime = m_dir->path() + "/run";
        m_dumps = m_dir->path() + "/dumps";
        m_serverCache = m_dir->path() + "/servercache";
        // Only the runtime folder is created. The dump folder is left out on purpose:
        // serverStartsAndLogs checks that the server makes it.
        QDir().mkpath(m_runtime);
        // The XDG base directory rules ask for a runtime folder that only its owner can enter.
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Only "-oop" as the sole argument, in exactly this case, selects the server.
    void serverArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("server");
        QTest::newRow("-oop") << QStringList{"-oop"} << true;
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("-oop and more") << QStringList{"-oop", "x"} << false;
        QTest::newRow("capitals") << QStringList{"-OOP"} << false;
        QTest::newRow("other first") << QStringList{"x", "-oop"} << false;
    }

    void serverArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, server);
        // The first element stands for the program name, so the row "-oop" is passed on as argc 2.
        // The list must be complete before the loop below takes pointers into its elements, and it
        // must outlive argv.
        QList<QByteArray> storage{"client"};
        for (const QString &a : arguments)
            storage << a.toLocal8Bit();
        QVector<char *> argv;
        for (QByteArray &a : storage)
            argv << a.data();
        QCOMPARE(isCrashServerArgument(argv.size(), argv.data()), server);
    }

    void serverStartsAndLogs()
    {
        QByteArray ready;
        auto server = startServer(m_dumps, &ready);
        QVERIFY(server);
        // Compared as a whole, so other output before or together with the readiness line fails
        // the test too.
        QCOMPARE(ready, QByteArray("Breakpad process started.\n"));
        QVERIFY(QFileInfo(m_dumps).isDir());
        QVERIFY(QFile::exists(m_dumps + "/breakpad.log"));
        server->terminate();
        // Waits for the end before the log is read, so that the file is complete.
        QVERIFY(server->waitForFinished(5000));
        QVERIFY2(serverLog().startsWith("Info:Breakpad starting\n"), qPrintable(serverLog()));
    }

    // The dump path runs through a regular file, so creating the folder fails. m_dumps is never
    // created in this test, which makes serverLog() read the log in the server's own cache.
    void unusableDumpFolderEndsWith201()
    {
        // A file where a folder of the path belongs.
        QFile blocker(m_dir->path() + "/cache");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto server = startServer(blocker.fileName() + "/dumps");
        // waitForFinished() returns false for a process that has already ended, and startServer()
        // may have noticed the end while waiting for output. The state is therefore asked first.
        QVERIFY(server->state() == QProcess::NotRunning || server->waitForFinished(5000));
        QCOMPARE(server->exitCode(), 201);
        QVERIFY(serverLog().contains("Warning:CrashHandler: Failed to create dump directory"));
        QVERIFY(serverLog().contains("Critical:Could not start server\n"));
    }

    // Both servers get the same runtime folder and so compete for one socket path. The loser must
    // give up without disturbing the winner.
    void secondServerEndsWith201()
    {
        auto first = startServer(m_dumps);
        QVERIFY(first);
        auto second = startServer(m_dumps);
        QVERIFY(second->state() == QProcess::NotRunning || second->waitForFinished(5000));
        QCOMPARE(second->exitCode(), 201);
        // The first still serves.
        QCOMPARE(first->state(), QProcess::Running);
        // A running process alone does not prove that the socket still works, so a client
        // registers through it after the second server has gone.
        orbelin::crash::Client client(socketPath(), m_dumps);
        client.startOutOfProcess();
        QVERIFY(client.isOutOfProcess());
        first->terminate();
        first->waitForFinished(5000);
    }

    // A stale socket file (nobody answers) is taken over.
    void staleSocketIsReplaced()
    {
        // An empty regular file takes the place of the socket. A server that let it block the path
        // would end instead of still running after startServer().
        QFile stale(socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        auto server = startServer(m_dumps);
        QCOMPARE(server->state(), QProcess::Running);
        server->terminate();
        server->waitForFinished(5000);
    }

    // Readiness arriving in two pieces switches the handler once.
    void switchesOnce()
    {
        // The repetition is made here by two direct calls on one client, without a pipe.
        // readinessInTwoPiecesSwitchesOnce covers the same rule through the real start.
        auto server = startServer(m_dumps);
        QVERIFY(server);
        LogCapture log;
        orbelin::crash::Client client(socketPath(), m_dumps);
        client.startOutOfProcess();
        client.startOutOfProcess();
        QCOMPARE(log.count("Started out-of-process exception handler."), 1);
        server->terminate();
        server->waitForFinished(5000);
    }

    // Nothing listens on the socket in this fresh folder, so the switch fails. The client must say
    // so in the log and stay with the handler that startInProcess() installed.
    void noServerKeepsInProcess()
    {
        LogCapture log;
        orbelin::crash::Client client(socketPath(), m_dumps);
        client.startInProcess();
        client.startOutOfProcess();
        QVERIFY(!client.isOutOfProcess());
        QVERIFY(log.contains(QtCriticalMsg, "Could not start out-of-process exception handler, using in-process."));
    }

    // Both ways a crash leaves one text dump in the folder the client reads.
    void helperCrashLeavesDump_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("in process") << "in";
        QTest::newRow("out of process") << "out";
        // The handler needs a stack of its own on the thread whose stack ran out.
        QTest::newRow("stack overflow on a worker thread") << "overflow";
    }

    // Runs the helper program once per mode, lets it crash and reads the dump it leaves behind.
    void helperCrashLeavesDump()
    {
        QFETCH(QString, mode);
        std::unique_ptr<QProcess> server;
        // Only the "out" mode needs a server. In the other modes the pointer stays null and the
        // checks of the server log further down are skipped.
        if (mode == "out") {
            server = startServer(m_dumps);
            QVERIFY(server);
        }
        QProcess helper;
        helper.setProcessEnvironment(environment(m_dumps));
        helper.start(QStringLiteral(HELPER_PROGRAM), {socketPath(), m_dumps, mode});
        QVERIFY(helper.waitForFinished(10000));
        // After the dump is written the helper must still die by its signal. A handler that ended
        // it with an ordinary exit would hide the crash from whoever started it.
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        const QStringList dumps = QDir(m_dumps).entryList({"*.dmp"}, QDir::Files);
        // Exactly one: a crash handled by the server must not be dumped a second time by the
        // crashing process itself.
        QCOMPARE(dumps.size(), 1);
        const QByteArray dump = readAll(m_dumps + "/" + dumps.first());
        // Signal 11 is SIGSEGV on Linux, which is also how an exhausted stack ends.
        QVERIFY(dump.contains("signal 11\n"));
        QVERIFY(dump.contains("backtrace\n"));
        QVERIFY(dump.contains("brand/appRev "));
        if (server) {
            // The server logs from its own process and may still be writing when the helper is
            // gone, hence the polling.
            QTRY_VERIFY(serverLog().contains("Warning:Client dump requested to " + m_dumps + "/" + dumps.first()));
            // A registered process other than the one that started it leaves the server up.
            QTRY_VERIFY(serverLog().contains("Info:Client exited\n"));
            QCOMPARE(server->state(), QProcess::Running);
            server->terminate();
            server->waitForFinished(5000);
        }
    }

    // The real start of crash reporting, with this test program as the
    // "-oop" child: its readiness line comes in two pieces.
    void readinessInTwoPiecesSwitchesOnce()
    {
        // Set in this process because startCrashReporting() runs here and its child inherits the
        // value. It remains set afterwards, but environment() overrides it for children of later
        // tests.
        qputenv("XDG_RUNTIME_DIR", m_runtime.toLocal8Bit());
        LogCapture log;
        startCrashReporting(QLatin1String(crashPipeShortName));
        QTRY_COMPARE_WITH_TIMEOUT(log.count("Started out-of-process exception handler."), 1, 15000);
        QTest::qWait(300); // the second piece has arrived too
        QCOMPARE(log.count("Started out-of-process exception handler."), 1);
        QVERIFY(log.texts(QtCriticalMsg).isEmpty());
        QVERIFY(log.texts(QtWarningMsg).filter("did not start in time").isEmpty());
        // The child ends with the test.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    }

    // Kills the daemon with a real signal once it is known to have registered, and expects the
    // dump from the server.
    void daemonCrashLeavesDump()
    {
        if (QByteArray(ENCRYPTED_PROGRAM).isEmpty())
            QSKIP("the drive daemon is not built");
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            QSKIP("no FUSE device");
        auto server = startServer(m_dumps);
        QVERIFY(server);
        // The client's drive socket: accepts and stays silent.
        QLocalServer drives;
        // Must listen before the daemon starts, since the incoming connection is the sign that
        // crash registration is done and the signal may be sent.
        QVERIFY(drives.listen(m_runtime + "/qelo"));
        const QString mount = m_dir->path() + "/mount";
        QDir().mkpath(mount);
        QProcessEnvironment env = daemonEnvironment(environment(m_dumps), mount, m_dir->path() + "/.mount-encrypted",
                                                    "00112233445566778899001122334455");
        env.insert("VANTOREL_LOG_FILE", m_dir->path() + "/daemon.log");
        QProcess daemon;
        daemon.setProcessEnvironment(env);
        daemon.start(QStringLiteral(ENCRYPTED_PROGRAM), QStringList());
        QVERIFY(daemon.waitForStarted(5000));
        // It registers for crashes before it connects to the drive socket.
        QVERIFY(drives.waitForNewConnection(15000));
        ::kill(pid_t(daemon.processId()), SIGSEGV);
        QVERIFY(daemon.waitForFinished(10000));
        // A killed daemon cannot unmount its file system. The lazy unmount detaches it so that the
        // temporary folder can be removed; the result is ignored because the mount may not have
        // existed yet.
        QProcess::execute("fusermount3", {"-u", "-z", mount});
        QCOMPARE(daemon.exitStatus(), QProcess::CrashExit);
        // The server writes this dump from its own process, so the file can appear after the
        // daemon has ended.
        QTRY_VERIFY(!QDir(m_dumps).entryList({"encrypted-*.dmp"}, QDir::Files).isEmpty());
        QTRY_VERIFY(serverLog().contains("Info:Client exited\n"));
        QCOMPARE(server->state(), QProcess::Running);
        server->terminate();
        server->waitForFinished(5000);
    }
};

// As "-oop" child of readinessInTwoPiecesSwitchesOnce: a real server whose
// readiness line is written in two pieces.
int runTwoPieceServer(int argc, char **argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    // The path follows from the XDG_RUNTIME_DIR that the test set before starting this child, so
    // both sides arrive at the same socket.
    orbelin::crash::Server server(SocketFolder::socketPath(QLatin1String(crashPipeShortName)),
                                  qEnvironmentVariable(crashDumpFolderVariable));
    if (!server.start())
        return 201;
    // Without the flush, output to a pipe would stay in the buffer and both pieces would arrive as
    // one.
    std::fputs("Breakpad process ", stdout);
    std::fflush(stdout);
    // The pause separates the two writes for the reader. It has to stay well below the 300 ms that
    // the test waits for the second piece.
    QTimer::singleShot(100, [] {
        std::fputs("started.\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}

// The argument check comes first because startCrashReporting() starts this same program again with
// "-oop"; that child must become the server and not run the tests once more.
int main(int argc, char *argv[])
{
    if (isCrashServerArgument(argc, argv))
        return runTwoPieceServer(argc, argv);
    TestEnvironment testEnvironment;
    QCoreApplication app(argc, argv);
    TestCrash tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_crash.moc"
