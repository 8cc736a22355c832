// Without a session runtime folder the client, its crash server and the drive
// daemon meet in a folder of the user's cache folder. One that another user
// made first, or that others may enter, is refused by all three alike: nothing
// of theirs is put into it and nothing in it is trusted.

#include "DaemonEnvironment.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs each real program as a child process with its own home folders, puts an unacceptable socket
// folder where it will look, and checks the reason it reports, how it ends, and that the folder
// stays empty. The last check lists System entries as well, because Qt counts sockets among them
// and would otherwise leave them out.
class TestSocketFolder : public QObject
{
    Q_OBJECT

private slots:
    void foreignFolderIsRefused_data();
    void foreignFolderIsRefused();
};

void TestSocketFolder::foreignFolderIsRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<QString>("reason");

    // Three programs with two faults each give six rows. The crash server is not a program of its
    // own but the client started with -oop.
    for (const char *program : {"client", "crash server", "daemon"}) {
        QTest::addRow("%s, folder of another user", program) << program << true << "belongs to another user";
        QTest::addRow("%s, folder open to others", program) << program << false << "is open to other users";
    }
}

void TestSocketFolder::foreignFolderIsRefused()
{
    QFETCH(QString, program);
    QFETCH(bool, otherOwner);
    QFETCH(QString, reason);
    // Giving a folder to another user needs root. The rows with the wrong mode run without it.
    if (otherOwner && ::geteuid() != 0)
        QSKIP("needs root to make a folder of another user");
    // The environment below forces the xcb platform, which cannot start without an X display.
    if (program == "client" && qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (run under xvfb-run)");
    if (program == "daemon" && QString(ENCRYPTED_PROGRAM).isEmpty())
        QSKIP("the daemon is not built");

    QTemporaryDir home;
    const QString root = home.path();
    for (const char *folder : {"home", "cache", "config", "data"})
        QVERIFY(QDir().mkpath(root + "/" + folder));
    // Made first by someone else: the name the programs derive.
    const QString sockets = root + "/cache/qelo";
    QVERIFY(QDir().mkpath(sockets));
    const QByteArray local = QFile::encodeName(sockets);
    if (otherOwner) {
        // Mode 0700 leaves the owner as the single fault, so the reported reason cannot be the one
        // about open folders.
        QCOMPARE(::chmod(local.constData(), 0700), 0);
        QCOMPARE(::chown(local.constData(), 65534, 65534), 0);
    } else {
        // The owner is right here, but group and others may list and enter the folder. The mode is
        // set explicitly because what mkpath() gives depends on the umask.
        QCOMPARE(::chmod(local.constData(), 0755), 0);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a runtime folder the programs fall back to the cache folder; with it they would
    // never look at the prepared one.
    env.remove("XDG_RUNTIME_DIR");
    env.insert("HOME", root + "/home");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Keeps the child away from the session bus of whoever runs the test.
    env.remove("DBUS_SESSION_BUS_ADDRESS");

    // Declared after the temporary folder, so when a check fails and returns early, the child is
    // killed before its folders are removed.
    QProcess process;
    // Standard error is merged in, so readAll() below finds messages from either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QString log;
    if (program == "client") {
        process.setProcessEnvironment(env);
        process.start(CLIENT_PROGRAM, QStringList());
        QVERIFY(process.waitForStarted(10000));
        log = root + "/cache/Calvenor/corvaneclient/corvaneclient.log";
        // Reads the whole log afresh on each call. A log that does not exist yet gives an empty
        // text, so polling simply goes on.
        const auto logText = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Started without its crash server, and without the single-instance socket.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("Breakpad process not started"), 60000);
        // Checked once without waiting, so the client has to log this line before the one polled
        // for above.
        QVERIFY2(logText().contains("QtSingleApplication: Socket folder " + sockets + " " + reason),
                 qPrintable(logText()));
        ::kill(pid_t(process.processId()), SIGTERM);
        // The client goes on running after the refusal and has to be stopped. SIGTERM must end it
        // in an orderly way: a process killed by the signal itself would be reported as CrashExit.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    } else if (program == "crash server") {
        env.insert("CORVANE_CRASH_DUMPS", root + "/cache/dumps");
        process.setProcessEnvironment(env);
        process.start(CLIENT_PROGRAM, {"-oop"});
        // Unlike the client, the crash server gives up by itself, with an exit code of its own,
        // and leaves the reason in breakpad.log in the dump folder.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 201);
        QVERIFY(!process.readAll().contains("Breakpad process started."));
        QFile serverLog(root + "/cache/dumps/breakpad.log");
        QVERIFY(serverLog.open(QIODevice::ReadOnly));
        QVERIFY(serverLog.readAll().contains(("Could not start server: Socket folder " + sockets + " " + reason).toUtf8()));
    } else {
        QVERIFY(QDir().mkpath(root + "/storage"));
        env = daemonEnvironment(env, root + "/Drive", root + "/storage", "00112233445566778899001122334455");
        env.insert("VANTOREL_LOG_LEVEL", "INFO");
        process.setProcessEnvironment(env);
        process.start(ENCRYPTED_PROGRAM, QStringList());
        // The daemon also ends without a signal, and its reason is read from its output, not from
        // a log file.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 217);
        const QByteArray output = process.readAll();
        QVERIFY2(output.contains(("Socket folder " + sockets + " " + reason).toUtf8()), output.constData());
        // After a refusal no drive folder is left behind either.
        QVERIFY(!QDir(root + "/Drive").exists());
    }
    // Nothing of ours went into the folder.
    QCOMPARE(QDir(sockets).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

CORVANE_TEST_MAIN(TestSocketFolder)
#include "tst_socketfolder.moc"
