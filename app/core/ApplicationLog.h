#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QTextStream>
#include <QtGlobal>

class AppLocations;

// The message handler of the client process: filters by the stored level,
// lets "##" markers and fatal messages through, writes one line per message
// to the rotated log file.
class ApplicationLog : public QObject
{
    Q_OBJECT

public:
    enum LogLevel {
        DBG = 0,
        WARN = 1,
        ERROR = 2,
        FATAL = 3,
        INFO = 4,
    };
    Q_ENUM(LogLevel)

    // The log file is rotated when it has grown past this size.
    static constexpr qint64 maxFileSize = 5 * 1024 * 1024;

    explicit ApplicationLog(AppLocations &locations, QObject *parent = nullptr);
    ~ApplicationLog() override;

    void installMessageHandler();

    LogLevel logLevel() const;
    void setLogLevel(LogLevel level);
    bool logNetTraffic() const;
    void setLogNetTraffic(bool on);

    void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

signals:
    void logLevelChanged(ApplicationLog::LogLevel logLevel);

private:
    QFile logFile;
    AppLocations &locations;
    QTextStream stream;
    bool fileEnabled;
    int messageCount;
    LogLevel m_logLevel;
    int threshold;
    bool m_logNetTraffic;

    // Qt may call the handler from its own threads.
    QMutex mutex;
    bool installed = false;
    QtMessageHandler previousHandler = nullptr;
};
