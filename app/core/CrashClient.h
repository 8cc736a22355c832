#pragma once

#include <QObject>
#include <QString>

namespace orbelin::crash {

// Gives the calling thread an alternate signal stack of its own, so that the
// crash handler still runs when that thread's stack overflows. Every thread
// the client starts calls it first; later calls do nothing.
void protectThread();

// The crash handler of this process. It writes a text dump "<uuid>.dmp"
// (signal, address, backtrace, revision; no memory contents, so no key or
// password leaves the process) into its own folder, or, once registered
// with the crash server, into the server's folder followed by a notice.
class Client : public QObject
{
    Q_OBJECT
public:
    Client(const QString &pipeName, const QString &dumpPath);
    ~Client() override;

    bool isOutOfProcess() const { return m_outOfProcess; }
    bool isInstalled() const { return m_installed; }

public slots:
    void startInProcess();
    void startOutOfProcess();

private:
    bool install(const QString &folder, int socket);

    QString dumpPath;
    QString pipeName;
    bool m_installed = false;
    bool m_outOfProcess = false;
};

} // namespace orbelin::crash
