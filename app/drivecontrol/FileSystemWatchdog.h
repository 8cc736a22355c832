#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

// Proves again and again that a mounted drive works (DriveCheck) and spaces
// the checks out while they keep succeeding. The file calls run on a worker
// thread, one run at a time and bounded in time: a hung drive must not
// freeze the client, whose timers are what end the hung daemon.
class FileSystemWatchdog : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int firstRunMs = 10000;
        // A run that has not finished by then has failed.
        int runLimitMs = 10000;
        // Every armed wait is multiplied by it; tests shrink it.
        double timeScale = 1.0;
    };

    static constexpr int baseIntervalMs = 1500;
    static constexpr int maxIntervalMs = 600000;

    FileSystemWatchdog(const QString &mountFolder, const QString &storageFolder, QObject *parent = nullptr);
    FileSystemWatchdog(const QString &mountFolder, const QString &storageFolder, const Timing &timing,
                       QObject *parent);
    ~FileSystemWatchdog() override;

    // The wait after a successful run that waited interval before.
    static int nextInterval(int interval);

    int interval() const { return m_interval; }
    int successes() const { return m_successes; }
    int successiveErrors() const { return m_successiveErrors; }

signals:
    void success();
    void error(int successiveErrors);
    void tooManyErrors();

private slots:
    void runTest();

private:
    struct Channel;

    void runFinished(int run, bool ok);
    void runTimedOut();
    void finish(bool ok);

    QString mountFolder;
    QString storageFolder;
    Timing timing;
    int m_successes = 0;
    int m_successiveErrors = 0;
    int m_interval = baseIntervalMs;
    int currentRun = 0;
    bool running = false;
    QTimer *nextRun;
    QTimer *runLimit;
    std::shared_ptr<Channel> channel;
};
