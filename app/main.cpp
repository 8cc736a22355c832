/*
 * Starts the program in one of two roles, chosen by the arguments: a small crash server with its
 * own log, or the client application. The client's start is a chain in which later steps rely on
 * earlier ones: configuration, application names, locations and settings, log, application object,
 * then crash reporting and migration. A second instance only wakes the first and ends. All ways
 * out after the application object exists go through one tear-down.
 */
#include "core/AppLocations.h"
#include "core/ApplicationLog.h"
#include "core/BrandingTranslator.h"
#include "core/BuildInfo.h"
#include "core/ConfigurationManager.h"
#include "core/CrashReporting.h"
#include "core/CrashServer.h"
#include "core/LocalValueCipher.h"
#include "core/Migration.h"
#include "core/PrivateFiles.h"
#include "core/application/R9Application.h"
#include "core/SignalQuitter.h"
#include "core/Style.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Globals, because a Qt message handler is a plain function and has no object to keep its log in.
QFile crashServerLogFile;
QTextStream crashServerLogStream;
QMutex crashServerLogMutex;

// Debug and info lines written before the log exists (reading the log's own
// settings is one) wait for it instead of going to the terminal; warnings
// still go there at once.
QList<QPair<QtMsgType, QString>> earlyMessages;

// Stays installed until the application log installs its own handler; a fatal message is printed
// before the process aborts.
void earlyMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        earlyMessages.append({type, message});
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg)
        std::abort();
}

void replayEarlyMessages()
{
    // The list is emptied before the loop and the entries go to the handler installed by then.
    // Their source context was not kept, so an empty one is passed.
    const auto messages = std::exchange(earlyMessages, {});
    for (const auto &entry : messages)
        qt_message_output(entry.first, QMessageLogContext(), entry.second);
}

} // namespace

void crashServerMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const char *word = nullptr;
    switch (type) {
    case QtDebugMsg:
        word = "Debug";
        break;
    case QtWarningMsg:
        word = "Warning";
        break;
    case QtCriticalMsg:
        word = "Critical";
        break;
    case QtFatalMsg:
        word = "Fatal";
        break;
    case QtInfoMsg:
        word = "Info";
        break;
    }
    if (word) {
        // The server's threads may log too: one whole line at a time.
        QMutexLocker lock(&crashServerLogMutex);
        // Qt::endl also flushes, so a fatal line is in the file before the abort below.
        crashServerLogStream << word << ':' << message << Qt::endl;
    }
    if (type == QtFatalMsg)
        std::abort();
}

int runCrashServer(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The client names its own cache folder, where its dumps go as well; the
    // server's own cache location would be one of its own, found by nobody.
    const QString clientFolder = qEnvironmentVariable(crashDumpFolderVariable);
    const QString ownFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The first folder whose log file opens wins; the server's own folder is the fallback when the
    // variable is unset or its file cannot be opened.
    for (const QString &folder : {clientFolder, ownFolder}) {
        if (folder.isEmpty())
            continue;
        crashServerLogFile.setFileName(folder + QStringLiteral("/breakpad.log"));
        PrivateFiles::makeFile(crashServerLogFile.fileName());
        if (crashServerLogFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            break;
    }
    crashServerLogStream.setDevice(&crashServerLogFile);
    // Installed after the stream has its device, so the first line already reaches the file.
    qInstallMessageHandler(crashServerMessageHandler);
    qInfo("Breakpad starting");
    SignalQuitter quitter;
    QObject::connect(&quitter, &SignalQuitter::signalled, &application, &QCoreApplication::quit);
    orbelin::crash::IServer *server = startCrashServer(QLatin1String(crashPipeShortName));
    // The guarded pointer turns null if the server deletes itself. That deletion also quits the
    // event loop, and the delete after exec() then does nothing.
    QPointer<QObject> serverObject = dynamic_cast<QObject *>(server);
    QObject::connect(serverObject, &QObject::destroyed, &application, &QCoreApplication::quit);
    const int result = application.exec();
    // Ended by a signal: the server closes its socket on the way out.
    delete serverObject;
    return result;
}

QMessageBox *showMessageBox(int timeout, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    auto *box = new QMessageBox;
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setText(text);
    // The timer hides the box and does not delete it, so the returned pointer stays usable for a
    // caller that hides it earlier.
    QTimer::singleShot(timeout, box, &QWidget::hide);
    box->setModal(false);
    box->show();
    return box;
}

bool handleIsRunning(R9Application *application)
{
    QMessageBox *box = showMessageBox(5000, QMessageBox::Information, QObject::tr("${APP_NAME} runs already"),
                                      QObject::tr("It seems that ${APP_NAME} runs already<br/>Activating ${APP_NAME} "
                                                  "window ..."));
    // No event loop runs yet, so events are processed here to let the box appear before the
    // blocking send.
    waitProcessingEvents(100);
    QElapsedTimer elapsed;
    elapsed.start();
    // Asks the running instance to show its window, waiting up to 5 s for the delivery.
    const bool ok = application->sendMessage(QStringLiteral("WakeUp"), 5000);
    qDebug("handleIsRunning: Send wakeup message: %s (%lldms)", ok ? "ok" : "failed",
           static_cast<long long>(elapsed.elapsed()));
    if (!ok) {
        box->hide();
        QMessageBox *second = showMessageBox(5000, QMessageBox::Warning, QObject::tr("${APP_NAME} runs already"),
                                             QObject::tr("Cannot activate ${APP_NAME}"));
        // Keeps the warning on screen, since the process ends soon after this function returns.
        waitProcessingEvents(5000);
        second->hide();
    }
    box->hide();
    return ok;
}

// OpenSSL programs also trust the authorities of the file named by
// SSL_CERT_FILE; Qt reads only the system folders, so the file is added here.
void addPlatformCaFile()
{
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    if (file.isEmpty())
        return;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file);
    qInfo("main: %d certificate authorities from SSL_CERT_FILE", int(certificates.size()));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Adds to the default configuration and keeps the system authorities; sockets and requests
    // created later with the default pick it up.
    config.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(config);
}

bool checkSslSupport()
{
    if (QSslSocket::supportsSsl())
        return true;
    showMessageBox(5000, QMessageBox::Warning, QObject::tr("SSL required"),
                   QObject::tr("Failed to start ${APP_NAME}:<br/>This system does not support OpenSSL."));
    // The box needs events to be drawn, and the caller ends the program on false.
    waitProcessingEvents(5000);
    return false;
}

int runApplication(int argc, char **argv)
{
    // First of all, so that messages from loading the configuration are caught too.
    qInstallMessageHandler(earlyMessageHandler);
    // The resources are linked in as objects and register themselves.
    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    config.setString(QStringLiteral("brand/appRev"), BuildInfo::revision());

    // QSettings and QStandardPaths build their paths from these names, so they are set before the
    // locations and settings are created.
    QCoreApplication::setOrganizationName(config.getString(QStringLiteral("brand/orgName"), QString()));
    QCoreApplication::setOrganizationDomain(config.getString(QStringLiteral("brand/orgDomain"), QString()));
    QCoreApplication::setApplicationName(config.getString(QStringLiteral("brand/appNameInternal"), QString()));
    QCoreApplication::setApplicationVersion(config.getString(QStringLiteral("brand/appVersion"), QString()));

    auto *locations = new AppLocations(&config);
    auto *settings = new QSettings;
    PrivateFiles::protectProfile(*locations, settings->fileName());
    // The configuration was needed to find the settings, so they can be attached only now.
    config.attachSettings(settings);
    LocalValueCipher::setConfiguration(&config);

    auto *log = new ApplicationLog(*locations);
    // From here on messages go to the log; the early ones are replayed right after, ahead of
    // anything logged later.
    log->installMessageHandler();
    replayEarlyMessages();

    // Qt honours this attribute only if it is set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto *application = new R9Application(log, locations, argc, argv);

    startCrashReporting(QLatin1String(crashPipeShortName));
    Migration::migrate(*locations);
    BrandingTranslator::install(&config);

    qDebug("## main: Start: %s %s (%s)", QCoreApplication::applicationName().toLocal8Bit().constData(),
           QCoreApplication::applicationVersion().toLocal8Bit().constData(),
           config.getString(QStringLiteral("brand/appRev"), QString()).toLocal8Bit().constData());

    // Deletes in reverse order of creation: the application was given the log and the locations,
    // and the log was built from the locations. config lives on the stack and outlasts them all.
    const auto tearDown = [&] {
        delete application;
        delete log;
        delete settings;
        delete locations;
    };

    // Ends with 0 even if the other instance could not be woken; handleIsRunning() has told the
    // user by then.
    if (application->isRunning()) {
        qWarning("main: Application runs already");
        if (!handleIsRunning(application))
            qWarning("main: Failed to contact the other application instance");
        tearDown();
        return 0;
    }
    if (!checkSslSupport()) {
        // Logged before the tear-down, which deletes the log.
        qCritical("main: No SSL Support");
        tearDown();
        return -1;
    }

    // Qt's pseudo-random generator still serves older helpers; it makes no secret.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(uint(QTime::currentTime().msec()));
    QT_WARNING_POP
    addPlatformCaFile();
    application->logPlatformInfo();
    Style::installForBrand(application, locations);
    application->initApp();
    // Blocks until the application quits; its result becomes the exit code after the tear-down.
    const int result = application->exec();
    tearDown();
    return result;
}

int main(int argc, char **argv)
{
    // No setSetuidAllowed(true): Qt's refusal to run setuid stays in force.
    if (isCrashServerArgument(argc, argv))
        return runCrashServer(argc, argv);
    return runApplication(argc, argv);
}
