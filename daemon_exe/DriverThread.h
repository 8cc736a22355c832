#pragma once

#include <picojson.h>

#include <memory>
#include <mutex>
#include <thread>

namespace orbelin::daemon {

class CommunicationSocket;
class Driver;
class EncryptorFactory;
struct Config;

// Runs the driver on a thread of its own, announces the mounted drive with
// "ready" and keeps one long poll open for the client's events.
class DriverThread
{
public:
    enum State {
        Initial = 0,
        ThreadStarting = 1,
        DriverStarted = 2,
        Mounting = 3,
        Mounted = 4,
        Unmounting = 5,
        Unmounted = 6,
        Stopping = 7,
        Stopped = 8,
    };

    DriverThread(CommunicationSocket *comm, const EncryptorFactory *factory, const Config *config);
    ~DriverThread();
    DriverThread(const DriverThread &) = delete;
    DriverThread &operator=(const DriverThread &) = delete;

    void start();
    // Unmounts, joins the thread; returns when it has ended.
    void stop();
    bool isFinished();
    int exitCode() const { return m_exitCode; }
    State state();

    // Sets the state and runs its action; false once a stop was requested.
    bool setState(State s);
    void schedulePoll();
    void onPoll(const picojson::value &body);

private:
    void exec();

    const EncryptorFactory *m_factory;
    const Config *m_config;
    CommunicationSocket *m_comm;
    State m_state = Initial;
    bool stopRequested = false;
    std::unique_ptr<Driver> m_driver;
    std::recursive_mutex m_lock;
    std::thread m_thread;
    int m_exitCode;
};

} // namespace orbelin::daemon
