/*
 * Qt takes a plain function as message handler, so forwardMessage looks up the active log and
 * passes each message to its messageHandler, which filters, rotates, formats and writes. Two locks
 * are taken in a fixed order: activeLogMutex guards which log is active, then the log's own mutex
 * guards its file and threshold. Neither is recursive, so code that may log must not run while the
 * own mutex is held, unless inHandler is set. Level and traffic settings are written back to the
 * configuration whenever they are set, also during construction.
 */
#include "core/ApplicationLog.h"

#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/FileUtil.h"
#include "core/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

ApplicationLog *activeLog = nullptr;
QBasicMutex activeLogMutex;

// Strips the marker at the start of a text only: "## started" is logged as "started".
const QRegularExpression markerRegex(QStringLiteral("^##\\s*"));

// Set while this thread is inside the handler: a message raised there (by
// Qt's file code, say) would deadlock on the locks, so it goes to stderr.
thread_local bool inHandler = false;

// Clears the flag on every way out of the handler, including the early return of the filter.
struct HandlerScope
{
    HandlerScope() { inHandler = true; }
    ~HandlerScope() { inHandler = false; }
};

void forwardMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (inHandler) {
        fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    // Held for the whole call, so the log cannot go away underneath it.
    QMutexLocker lock(&activeLogMutex);
    if (activeLog)
        activeLog->messageHandler(type, context, message);
}

// The placeholders are the time, the process id and the text, in this order.
const char *formatFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "[%1] %2 DBG  %3";
    case QtInfoMsg:
        return "[%1] %2 INFO %3";
    case QtWarningMsg:
        return "[%1] %2 WARN  %3";
    case QtCriticalMsg:
        return "[%1] %2 ERROR %3";
    case QtFatalMsg:
        return "[%1] %2 FATAL %3";
    }
    return "[%1] %2 %3";
}

} // namespace

ApplicationLog::ApplicationLog(AppLocations &locations, QObject *parent)
    : QObject(parent)
    , locations(locations)
    , fileEnabled(true)
    , messageCount(0)
    , m_logLevel(WARN)
    , threshold(WARN)
    , m_logNetTraffic(false)
{
    // Lets logLevelChanged carry its argument through queued connections.
    qRegisterMetaType<ApplicationLog::LogLevel>("ApplicationLog::LogLevel");
    ConfigurationManager *config = locations.config;
    setLogNetTraffic(config->getBool(QStringLiteral("net/log_net_traffic"), false));

    // Keys are matched with their case: "INFO" gives 4, while an unknown or empty text falls back
    // to WARN, which setLogLevel then stores.
    const QByteArray key = config->getString(QStringLiteral("app/log_level"), QString()).toLatin1();
    bool ok = false;
    const int value = QMetaEnum::fromType<LogLevel>().keyToValue(key.constData(), &ok);
    // The enum lookup would also take "ApplicationLog::DBG"; only the bare key counts.
    if (key.contains(':'))
        ok = false;
    setLogLevel(ok ? static_cast<LogLevel>(value) : WARN);
}

ApplicationLog::~ApplicationLog()
{
    if (installed) {
        QMutexLocker lock(&activeLogMutex);
        // Another log may have been installed since; then its handler must stay in place.
        if (activeLog == this) {
            qInstallMessageHandler(previousHandler);
            activeLog = nullptr;
        }
    }
    // Wait for a handler call from another thread that is still running.
    QMutexLocker lock(&mutex);
}

void ApplicationLog::installMessageHandler()
{
    QMutexLocker lock(&activeLogMutex);
    activeLog = this;
    QtMessageHandler previous = qInstallMessageHandler(&forwardMessage);
    // On a repeated call Qt returns forwardMessage itself. Keeping that would make the destructor
    // reinstall it instead of the handler that was there before.
    if (!installed && previous != &forwardMessage)
        previousHandler = previous;
    installed = true;
}

ApplicationLog::LogLevel ApplicationLog::logLevel() const
{
    return m_logLevel;
}

void ApplicationLog::setLogLevel(LogLevel level)
{
    if (level < DBG || level > INFO)
        level = WARN;
    {
        // The lock ends before the configuration is written and the signal sent: a message logged
        // from there on this thread would wait for the same mutex forever.
        QMutexLocker lock(&mutex);
        threshold = level;
        m_logLevel = level;
    }
    locations.config->setString(QStringLiteral("app/log_level"),
                                QString::fromLatin1(QMetaEnum::fromType<LogLevel>().valueToKey(level)));
    emit logLevelChanged(level);
}

bool ApplicationLog::logNetTraffic() const
{
    return m_logNetTraffic;
}

void ApplicationLog::setLogNetTraffic(bool on)
{
    m_logNetTraffic = on;
    // This call replaces the filter rules set by an earlier call, so rules for other categories
    // would have to be given here too.
    QLoggingCategory::setFilterRules(
        QStringLiteral("net.traffic.debug=%1").arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    locations.config->setBool(QStringLiteral("net/log_net_traffic"), on);
}

void ApplicationLog::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Repeated from forwardMessage because this method is public and can be called directly.
    if (inHandler) {
        fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    {
        QMutexLocker lock(&mutex);
        const HandlerScope scope;

        // The levels have the numbers of Qt's message types, so they compare directly. WARN (1)
        // drops debug (0) and keeps warning (1), critical (2) and info (4).
        if (static_cast<int>(type) < threshold && type != QtFatalMsg && !message.startsWith(QLatin1String("##")))
            return;

        QString text = message;
        text.remove(markerRegex);

        ++messageCount;
        // Only messages that passed the filter count, and the size is looked at for every
        // hundredth, so the file can outgrow the limit a little. It is closed before rotating and
        // opened again below.
        if (messageCount % 100 == 0 && logFile.isOpen() && logFile.size() > maxFileSize) {
            logFile.close();
            FileUtil::rotateFiles(logFile.fileName(), 1);
        }

        if (!logFile.isOpen()) {
            const QString path = locations.logFilePath();
            logFile.setFileName(path);
            PrivateFiles::makeFile(path);
            if (logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
                stream.setDevice(&logFile);
                stream.setCodec("UTF-8");
            } else {
                fprintf(stderr, "Error: cannot open log file: %s\n", qPrintable(logFile.fileName()));
                fflush(stderr);
                fileEnabled = false;
            }
        }

        // One-pass arg(): a '%1' inside the message must stay as it is.
        QString line = QString::fromLatin1(formatFor(type))
                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")),
                                QStringLiteral("%1").arg(QCoreApplication::applicationPid(), 5), text);
        // Only these types get their source place; dirName() takes the last part of the path, so
        // "src/core/Foo.cpp" is shown as "Foo.cpp".
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            line += QStringLiteral(" [%1:%2] [%3]")
                        .arg(QDir(QString::fromUtf8(context.file)).dirName(), QString::number(context.line),
                             QString::fromUtf8(context.function));
        }

        if (fileEnabled && logFile.isOpen()) {
            stream << line << '\n';
            // Flushed line by line, so that a crash or the abort below does not lose the last
            // messages.
            stream.flush();
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}
