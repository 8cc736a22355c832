// Another local user reads nothing of the client's own files: the settings,
// the database, the logs, the crash server's log, the dumps and the socket
// folder are the user's alone after a start, whatever the umask, also when an
// earlier run left them open to others.

#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

// Uses lstat, so a symbolic link is judged by its own mode and not by its target's. The mask drops
// the file type and keeps the permission bits. A path that cannot be read gives 0, which the
// comparisons with 0600 and 0700 report as wrong.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

bool writeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // The mode is set after writing because the one given at creation is cut by this process's
    // umask, while chmod applies it exactly.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Four octal digits, for the messages and for the shell's umask command: 022 becomes "0022" and 0
// becomes "0000".
QString octal(mode_t mode)
{
    return QString::number(mode, 8).rightJustified(4, QLatin1Char('0'));
}

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, since the test starts the real client with
        // its window system.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
    }

    void ownFilesAfterAStart_data();
    void ownFilesAfterAStart();
};

void TestPrivateFiles::ownFilesAfterAStart_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("olderRun");
    QTest::addColumn<bool>("runtimeFolder");

    // The leading zero makes the literal octal: 022 takes write permission from group and others,
    // while 0 takes nothing away, so there the client alone has to close its files.
    QTest::newRow("new profile, umask 022") << 022 << false << true;
    QTest::newRow("new profile, umask 000") << 0 << false << true;
    QTest::newRow("files of an older run, umask 022") << 022 << true << true;
    QTest::newRow("files of an older run, umask 000") << 0 << true << true;
    QTest::newRow("no runtime folder, umask 000") << 0 << false << false;
}

void TestPrivateFiles::ownFilesAfterAStart()
{
    QFETCH(int, umask);
    QFETCH(bool, olderRun);
    QFETCH(bool, runtimeFolder);

    QTemporaryDir home;
    const QString root = home.path();
    // Set to 0755 by chmod so that the starting point does not depend on the umask of the test
    // run. The last checks expect this mode again for config and cache.
    for (const char *folder : {"home", "cache", "config", "data", "run"}) {
        QVERIFY(QDir().mkpath(root + "/" + folder));
        QCOMPARE(::chmod(QFile::encodeName(root + "/" + folder).constData(), 0755), 0);
    }
    // The XDG rules demand a runtime folder that is open to its owner alone.
    QCOMPARE(::chmod(QFile::encodeName(root + "/run").constData(), 0700), 0);

    const QString settingsFolder = root + "/config/Calvenor";
    const QString settings = settingsFolder + "/corvaneclient.conf";
    const QString database = root + "/config/example.calvenor.corvaneclient.db3";
    const QString organisationCache = root + "/cache/Calvenor";
    const QString cache = organisationCache + "/corvaneclient";
    const QString log = cache + "/corvaneclient.log";
    // These must exist after any start. Rows with an older run add three more files to the list.
    QStringList ownFiles{settings, database, log, cache + "/breakpad.log"};
    if (olderRun) {
        // What an earlier version left under the usual umask.
        QVERIFY(writeFile(settings, "[app]\ncheck_updates=false\n", 0644));
        QVERIFY(writeFile(database, QByteArray(), 0644));
        QVERIFY(writeFile(log, "an old line\n", 0644));
        // Old logs and dumps that the new run did not create must be closed to others all the
        // same.
        const QStringList older{cache + "/corvaneclient.log.1", cache + "/corvaneclient.daemon.7.log",
                                cache + "/corvaneclient_1.1.0_crash_dump_0.dmp"};
        for (const QString &file : older)
            QVERIFY(writeFile(file, "old\n", 0644));
        ownFiles << older;
        // The folders were created by writeFile under the test's own umask, so they are opened
        // here explicitly.
        for (const QString &folder : {settingsFolder, organisationCache, cache})
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home, cache, configuration and data all point into the temporary folder, which keeps the
    // client away from the profile of whoever runs the test.
    env.insert("HOME", root + "/home");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    if (runtimeFolder)
        env.insert("XDG_RUNTIME_DIR", root + "/run");
    else
        env.remove("XDG_RUNTIME_DIR");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Keeps the client off the session bus that the test itself may have been started under.
    env.remove("DBUS_SESSION_BUS_ADDRESS");

    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    // The shell sets the umask for itself and then replaces itself with the client, so the process
    // id stays the same and the signal below reaches the client. With -c, the argument after the
    // script becomes $0, here the program's path.
    client.start("/bin/sh", {"-c", QStringLiteral("umask %1; exec \"$0\"").arg(octal(mode_t(umask))),
                             QStringLiteral(CLIENT_PROGRAM)});
    QVERIFY(client.waitForStarted(10000));
    // Opens the log anew for each poll and gives an empty text while the file does not exist yet.
    const auto logText = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The crash server answers once the application has been built: every
    // writer has had its first go.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("Started out-of-process exception handler."), 60000);
    // The second log may fill later than the first, so it gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cache + "/breakpad.log").size() > 0, 30000);
    if (!runtimeFolder) {
        // The sockets lie in a folder of ours in the cache folder.
        const QString sockets = root + "/cache/qelo";
        // Compared as octal text, so a failure shows modes such as 0755 instead of decimal
        // numbers.
        QCOMPARE(octal(modeOf(sockets)), octal(0700));
        QVERIFY(QFileInfo::exists(sockets + "/qelo-breakpad"));
        // The single-instance lock beside its socket is ours alone as well.
        const QStringList locks = QDir(sockets).entryList({"*.lock"}, QDir::Files);
        QCOMPARE(locks.size(), 1);
        QCOMPARE(octal(modeOf(sockets + "/" + locks.first())), octal(0600));
    }
    ::kill(pid_t(client.processId()), SIGTERM);
    QVERIFY(client.waitForFinished(30000));
    // A process ended by an unhandled signal counts as a crash exit, so this shows that the client
    // takes SIGTERM as a request to quit in order.
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);

    // Checked after the client has ended, when it can no longer change a mode. A missing file has
    // mode 0 here and fails as well.
    for (const QString &file : ownFiles)
        QVERIFY2(modeOf(file) == 0600, qPrintable(file + " " + octal(modeOf(file))));
    for (const QString &folder : {settingsFolder, organisationCache, cache})
        QVERIFY2(modeOf(folder) == 0700, qPrintable(folder + " " + octal(modeOf(folder))));
    // Whatever else the client left in its folders is closed to others too.
    for (const QString &folder : {settingsFolder, organisationCache}) {
        // Hidden and special entries such as sockets are included, at any depth.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Tests the bits for group and others, whatever the owner has: 0700 & 077 is 0 and
            // passes, 0640 & 077 is 040 and fails.
            QVERIFY2((modeOf(path) & 077) == 0, qPrintable(path + " " + octal(modeOf(path))));
        }
    }
    // The database lies directly in the user's configuration folder, which is not searched as a
    // whole. The pattern also catches files named after the database with something added at the
    // end.
    const QDir config(root + "/config");
    for (const QString &name : config.entryList({"*.db3*"}, QDir::Files | QDir::Hidden))
        QVERIFY2((modeOf(config.filePath(name)) & 077) == 0, qPrintable(name));
    // The user's own folders keep the modes the user gave them.
    QCOMPARE(octal(modeOf(root + "/config")), octal(0755));
    QCOMPARE(octal(modeOf(root + "/cache")), octal(0755));
}

CORVANE_TEST_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
