// The client program itself, as a user starts it.

#include "DevService.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

const QByteArray kAccounts = R"({"accounts": [{"username": "plain", "password": "plain-pw"}]})";

// Processes whose parent is the given one.
QList<qint64> childrenOf(qint64 parent)
{
    // Works on Linux only: every folder in /proc whose name is a number stands for a process.
    QList<qint64> result;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Skips folders such as "self" and "sys", whose names are not numbers.
        if (!ok)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        // A process can end between the listing and this open; it is then simply left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so count from its end.
        const QByteArray text = stat.readAll();
        // From "12 (a b) S 7 ..." the part after the last bracket and its blank is "S 7 ...", so
        // field 0 is the state and field 1 the parent, here 7.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            result << pid;
    }
    return result;
}

bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means that the process is gone and has been reaped.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // A zombie has ended and only waits for its parent to collect it, so it counts as dead.
    // Without this, a wait for the end of an orphaned child could time out.
    return !text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

// Apart from the test with a new profile, the tests share the profile in m_home and so one log
// file. Text from earlier starts may still be in it, which is why several checks note the log
// length first and search only behind it.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    DevService m_service;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;

    QString logPath() const { return m_home.path() + "/cache/Calvenor/corvaneclient/corvaneclient.log"; }
    QString cacheFolder() const { return m_home.path() + "/cache/Calvenor/corvaneclient"; }

    // Reads the whole file anew on each call, so the QTRY macros see lines as they arrive. Before
    // the client has created the log the text is empty, and polling just goes on.
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A user's folders under home, as the program finds them through the environment.
    QProcessEnvironment environmentFor(const QString &home) const
    {
        // One folder for each of the variables set below.
        for (const char *folder : {"home", "cache", "config", "data", "run"})
            QDir().mkpath(home + "/" + folder);
        // Qt warns on the terminal about a runtime folder that others may enter, and one test
        // demands an empty error output.
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Starts from the runner's own environment so that DISPLAY still reaches the client.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home + "/home");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        // Fixes the platform plugin; startsInOrderAndConfirmsTheVersion looks for its name in the
        // log.
        env.insert("QT_QPA_PLATFORM", "xcb");
        // OpenSSL reads its trusted certificates from this file, which lets the client accept the
        // certificate of the local service.
        env.insert("SSL_CERT_FILE", m_service.caCertificatePath());
        // Keeps the client off the session bus of the desktop on which the tests run.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        return env;
    }

    // Gives the caller the only owner of the process. The QProcess destructor kills a client that
    // still runs, so a test that fails halfway leaves none behind.
    std::unique_ptr<QProcess> startClient(QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
                                          const QProcessEnvironment &env = QProcessEnvironment())
    {
        auto client = std::make_unique<QProcess>();
        client->setProcessEnvironment(env.isEmpty() ? m_env : env);
        client->setProcessChannelMode(channels);
        client->start(QStringLiteral(CLIENT_PROGRAM), QStringList());
        // processId() stays 0 until the process has started, and the tests send signals to that
        // id.
        client->waitForStarted(10000);
        return client;
    }

    static bool finished(QProcess *process, int ms)
    {
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended.
        return process->state() == QProcess::NotRunning || process->waitForFinished(ms);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all tests of the class.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QVERIFY2(m_service.start(kAccounts), qPrintable(m_service.error()));
        // Comes after the start of the service, whose certificate path goes into the environment.
        m_env = environmentFor(m_home.path());
        QSettings settings(m_home.path() + "/config/Calvenor/corvaneclient.conf", QSettings::IniFormat);
        // The service's free port reaches the program as scripts/run.sh hands it over.
        settings.setValue("net/server", "CUSTOM");
        settings.setValue("ui/dbg_dialog_server_url", m_service.url());
        settings.setValue("app/log_level", "DBG");
        settings.setValue("feature/encryption", false);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("client log:\n%s", qPrintable(log().right(4000)));
    }

    void aNewProfileStartsWithoutTerminalOutput()
    {
        // Only what scripts/run.sh writes: no settings group the log reads exists yet.
        QTemporaryDir home;
        const QProcessEnvironment env = environmentFor(home.path());
        {
            // The inner block ends the life of the QSettings object, which writes the file before
            // the client starts and reads it.
            QSettings settings(home.path() + "/config/Calvenor/corvaneclient.conf", QSettings::IniFormat);
            settings.setValue("net/server", "CUSTOM");
            settings.setValue("ui/dbg_dialog_server_url", m_service.url());
        }
        // This mode forwards only the standard output; the error output stays in the QProcess and
        // can be read at the end.
        auto client = startClient(QProcess::ForwardedOutputChannel, env);
        // The crash server starts after the log has taken over the messages.
        QTRY_VERIFY_WITH_TIMEOUT(!childrenOf(client->processId()).isEmpty(), 30000);
        ::kill(pid_t(client->processId()), SIGTERM);
        QVERIFY(finished(client.get(), 20000));
        QCOMPARE(client->exitCode(), 0);
        // Compared as text, so that a failure prints what the client wrote.
        QCOMPARE(QString::fromLocal8Bit(client->readAllStandardError()), QString());
    }

    void startsInOrderAndConfirmsTheVersion()
    {
        auto client = startClient();
        // Once this line is there, the start lines checked next have been logged too.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("R9Application::on_getClientVersion: current: '1.1.0'"), 30000);
        const QString text = log();
        const QStringList order{"## main: Start: corvaneclient 1.1.0", "Platform Name: xcb",
                                "R9Application::initApp: start", "R9Application::initApp: finished"};
        int at = 0;
        for (const QString &line : order) {
            // The first entry carries a "## " mark that is cut off before the search, so "main:
            // Start: corvaneclient 1.1.0" is what must be found.
            const int next = text.indexOf(line.startsWith("## ") ? line.mid(3) : line, at);
            // Each search begins at the previous hit. A line that stands only before it gives -1,
            // which is below at and fails.
            QVERIFY2(next >= at, qPrintable(line));
            at = next;
        }

        // A second start wakes the first and ends.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Started out-of-process exception handler."), 15000);
        // Everything behind this length was logged after the second start began.
        const int before = log().size();
        auto second = startClient();
        QVERIFY(finished(second.get(), 20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log().mid(before).contains("MainWindow::raiseApplication: Activate main window."),
                                 10000);
        QVERIFY(log().mid(before).contains("main: Application runs already"));
        QVERIFY(log().mid(before).contains("handleIsRunning: Send wakeup message: ok"));

        // SIGTERM quits through the normal path and takes the crash server along.
        const QList<qint64> children = childrenOf(client->processId());
        // Guards the loop at the end, which would pass without checking anything if the list were
        // empty. The list is taken before the signal because orphans get another parent.
        QVERIFY(!children.isEmpty());
        ::kill(pid_t(client->processId()), SIGTERM);
        QVERIFY(finished(client.get(), 20000));
        QCOMPARE(client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->exitCode(), 0);
        QVERIFY(log().contains("R9Application shutdown"));
        for (qint64 child : children)
            QTRY_VERIFY_WITH_TIMEOUT(!alive(child), 10000);
    }

    void crashIsOfferedAtTheNextStartOnce()
    {
        auto client = startClient();
        const int before = log().size();
        // The signal has to wait for the handler; a crash before that would leave no dump.
        QTRY_VERIFY_WITH_TIMEOUT(log().mid(before).contains("Started out-of-process exception handler."), 30000);
        ::kill(pid_t(client->processId()), SIGSEGV);
        QVERIFY(finished(client.get(), 20000));
        QCOMPARE(client->exitStatus(), QProcess::CrashExit);
        const QStringList dumps = QDir(cacheFolder()).entryList({"*.dmp"}, QDir::Files);
        // Exactly one dump is expected, and its name is needed below to build the name after the
        // renaming.
        QCOMPARE(dumps.size(), 1);

        for (int start = 0; start < 2; ++start) {
            // The client of each round is ended before the next one starts, since a second
            // instance would only wake the first and quit.
            auto next = startClient();
            const int mark = log().size();
            QTRY_VERIFY_WITH_TIMEOUT(log().mid(mark).contains("R9Application::initApp: finished"), 30000);
            // The dump check runs one second after the start: the first start
            // renames the dump, the second leaves it as it is.
            QTRY_COMPARE_WITH_TIMEOUT(QDir(cacheFolder()).entryList({"*.dmp"}, QDir::Files),
                                      QStringList({"corvaneclient_1.1.0_crash_dump_" + dumps.first()}), 30000);
            // In the second round the name is right from the beginning, so the comparison above
            // passes at once. This pause lets the check after one second run, and the next
            // comparison shows that the prefix was not added twice.
            QTest::qWait(1500);
            QCOMPARE(QDir(cacheFolder()).entryList({"*.dmp"}, QDir::Files),
                     QStringList({"corvaneclient_1.1.0_crash_dump_" + dumps.first()}));
            ::kill(pid_t(next->processId()), SIGTERM);
            QVERIFY(finished(next.get(), 20000));
        }
    }
};

CORVANE_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
