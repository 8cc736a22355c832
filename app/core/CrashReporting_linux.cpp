/*
 * Starts both sides of crash reporting. The client side installs an in-process handler, starts
 * this same program with "-oop" and switches over once that child prints something. The child ties
 * its life to its parent, listens on the socket and only then prints its line. Both sides build
 * the socket path from shortName, so they must be given the same one; the dump folder travels in
 * the environment.
 */
#include "core/CrashReporting.h"

#include "core/CrashClient.h"
#include "core/CrashServer.h"
#include "core/SocketFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

const char *const platformName = "linux";
const char *const crashPipeShortName = "qelo-breakpad";
const char *const crashDumpFolderVariable = "CORVANE_CRASH_DUMPS";

bool isCrashServerArgument(int argc, char **argv)
{
    // The program's own name is argv[0], so one argument means a count of 2.
    return argc == 2 && std::strcmp(argv[1], "-oop") == 0;
}

bool ensureDumpDirectory(const QString &path)
{
    const QByteArray local = path.toLocal8Bit();
    const QFileInfo info(path);
    if (info.exists()) {
        qDebug("CrashHandler: Dump location: %s", local.constData());
    } else if (QDir().mkpath(path)) {
        qDebug("CrashHandler: Created dump location: %s", local.constData());
    } else {
        qWarning("CrashHandler: Failed to create dump directory (%s)", local.constData());
        return false;
    }
    // A QFileInfo caches what it has read, so a new one is needed after mkpath(). An existing path
    // may also be a plain file, which the next check rejects.
    const QFileInfo now(path);
    if (!now.isDir()) {
        qWarning("CrashHandler: Dump location is not a directory (%s)", local.constData());
        return false;
    }
    if (!now.isWritable()) {
        qWarning("CrashHandler: Dump location is not a writable (%s)", local.constData());
        return false;
    }
    return true;
}

void startCrashReporting(const QString &shortName)
{
    const QString dumpFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    auto *client = new orbelin::crash::Client(SocketFolder::socketPath(shortName), dumpFolder);
    // Comes first so that a crash while the child starts is already caught. This handler stays in
    // use if the child never reports.
    client->startInProcess();
    QString error;
    if (!SocketFolder::ensure(&error)) {
        // A crash server in a folder someone else controls could be theirs.
        qWarning("Breakpad process not started, using in process exception handler: %s", qUtf8Printable(error));
        return;
    }

    // Process and timer are children of the client, which is not deleted here, so they last as
    // long as it does.
    auto *process = new QProcess(client);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, process, &QProcess::kill);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     [](int exitCode, QProcess::ExitStatus status) {
                         qWarning("Breakpad process finished, exit code %d%s", exitCode,
                                  status == QProcess::CrashExit ? " (crashed)" : "");
                     });
    auto *timer = new QTimer(client);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::VeryCoarseTimer);
    // The timeout only logs. A child that reports later still causes the switch.
    QObject::connect(timer, &QTimer::timeout, [] {
        qWarning("Breakpad process did not start in time, using in process exception handler");
    });
    // The text is not examined: any output counts as ready. Further output does no harm, since
    // startOutOfProcess() returns at once after a successful switch.
    QObject::connect(process, &QProcess::readyReadStandardOutput, client, [process, timer, client] {
        timer->stop();
        client->startOutOfProcess();
        process->readAllStandardOutput();
    });
    // The server writes the dumps it is told of where the next start looks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(crashDumpFolderVariable), dumpFolder);
    process->setProcessEnvironment(environment);
    timer->start(10000);
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("-oop")}, QIODevice::ReadWrite);
}

orbelin::crash::IServer *startCrashServer(const QString &shortName)
{
    // The server ends with the client that started it, also when that client dies.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl() took effect, and then no signal would come. The
    // changed parent id shows that, so the process ends itself.
    if (::getppid() != parent)
        ::raise(SIGTERM);

    QString dumpFolder = qEnvironmentVariable(crashDumpFolderVariable);
    if (dumpFolder.isEmpty())
        dumpFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QString error;
    if (!SocketFolder::ensure(&error)) {
        qCritical("Could not start server: %s", qUtf8Printable(error));
        ::exit(201);
    }
    auto *server = new orbelin::crash::Server(SocketFolder::socketPath(shortName), dumpFolder);
    if (server->start()) {
        // Printed only once the socket listens, because the client connects as soon as it reads
        // this. Output to a pipe is buffered, so without the flush the line would not get there in
        // time.
        std::fputs("Breakpad process started.\n", stdout);
        std::fflush(stdout);
        return server;
    }
    qCritical("Could not start server");
    delete server;
    ::exit(201);
}
