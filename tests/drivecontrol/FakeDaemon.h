/*
 * Plays a drive process without launching one: what its caller asks for is appended to a list of
 * strings kept by the test, as text and setting id, so "start 7" is a start of setting 7. The
 * calls change plain fields at once, and a test can set these directly too. A status change goes
 * out by signal when setStatus() runs, not by itself on start or stop.
 */
#pragma once

#include "drivecontrol/IDaemonProcess.h"

#include <QStringList>

// A drive supervisor that only records what the manager asks of it; its
// process id is 1000 + the setting id while it "runs".
class FakeDaemon : public IDaemonProcess
{
public:
    FakeDaemon(const SyncSetting &setting, QStringList *calls, QObject *parent)
        : IDaemonProcess(parent)
        , setting(setting)
        , calls(calls)
    {
        record(QStringLiteral("made"));
    }
    ~FakeDaemon() override { record(QStringLiteral("deleted")); }

    void setClientConnection(ClientConnection *c) override
    {
        connection = c;
        record(QStringLiteral("connection"));
    }
    void setLogLevel(ApplicationLog::LogLevel level) override { record(QStringLiteral("level %1").arg(int(level))); }
    bool isRunning() override { return running; }
    qint64 processId() override { return running ? 1000 + setting.id() : -1; }
    int syncSettingId() override { return setting.id(); }
    orbelin::daemon::api::status status() override { return m_status; }
    void start() override
    {
        running = true;
        record(QStringLiteral("start"));
    }
    void stop() override
    {
        running = false;
        record(QStringLiteral("stop"));
    }
    // The fake counts as stopped and has its line in the list before the status goes out, so a
    // directly connected slot already sees isRunning() false.
    void stopAndWait(int killAfterMs) override
    {
        running = false;
        record(QStringLiteral("stopAndWait %1").arg(killAfterMs));
        if (reportOnStop)
            setStatus(orbelin::daemon::api::STOPPED);
    }

    void setStatus(orbelin::daemon::api::status s)
    {
        m_status = s;
        emit daemonStatusChanged(setting, s);
    }

    SyncSetting setting;
    ClientConnection *connection = nullptr;
    bool running = false;
    orbelin::daemon::api::status m_status = orbelin::daemon::api::STARTING;
    // Like the real one: the end of the process is reported as a status.
    bool reportOnStop = false;

private:
    void record(const QString &what)
    {
        if (calls)
            calls->append(QStringLiteral("%1 %2").arg(what).arg(setting.id()));
    }
    // May be null; otherwise it must outlive this object, whose destructor still writes to it.
    QStringList *calls;
};
