/*
 * Drives the life of one file-system driver and reports it to the client. start() launches exec(),
 * which creates the driver and blocks in its own exec() until the unmount; meanwhile poll answers
 * arrive through onPoll() on the thread that reads the socket. Both sides meet in setState(),
 * where m_lock guards the state, the stop request and the driver pointer. A stop requested before
 * the mount is done is remembered and acted on at the next state change.
 */
#include "DriverThread.h"

#include "CommunicationSocket.h"
#include "Driver.h"
#include "DriveStatus.h"
#include "Log.h"
#include "Platform.h"

#include <stdexcept>

namespace orbelin::daemon {

namespace {

const char *stateText(DriverThread::State s)
{
    switch (s) {
    case DriverThread::Initial: return "";
    case DriverThread::ThreadStarting: return "FS thread starting";
    case DriverThread::DriverStarted: return "FS driver started";
    case DriverThread::Mounting: return "FS driver mounting";
    case DriverThread::Mounted: return "FS driver mounted";
    case DriverThread::Unmounting: return "FS driver unmounting";
    case DriverThread::Unmounted: return "FS driver unmounted";
    case DriverThread::Stopping: return "FS driver stopping";
    case DriverThread::Stopped: return "FS driver stopped";
    }
    return "";
}

} // namespace

DriverThread::DriverThread(CommunicationSocket *comm, const EncryptorFactory *factory, const Config *config)
    : m_factory(factory)
    , m_config(config)
    , m_comm(comm)
    , m_exitCode(api::NO_DRIVER_RESULT)
{
}

DriverThread::~DriverThread()
{
    // Still joinable means start() ran and stop() did not join; destroying a joinable std::thread
    // would terminate the program.
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            stopRequested = true;
            if (m_state == Mounted) {
                setState(Unmounting);
                if (m_driver)
                    m_driver->unmount();
            }
        }
        m_thread.join();
        setState(Stopped);
    }
}

DriverThread::State DriverThread::state()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state;
}

bool DriverThread::setState(State s)
{
    // Recursive, because setState() calls itself below and stop() calls it with the lock held.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_state = s;
    LOG_INFO("{}", stateText(s));
    if (s == Mounted) {
        // The stop came while mounting, when there was nothing to unmount yet, so the unmount is
        // asked for now and "ready" is not sent.
        if (stopRequested) {
            setState(Unmounting);
            if (m_driver)
                m_driver->unmount();
        } else {
            picojson::object body;
            body["pid"] = picojson::value(Platform::currentProcessId());
            m_comm->request("ready", picojson::value(body), nullptr);
        }
    } else if (s == Stopped) {
        // stop() and the destructor set Stopped only after the join, so exec() no longer uses its
        // raw driver pointer.
        m_driver.reset();
    }
    return !stopRequested;
}

void DriverThread::start()
{
    setState(ThreadStarting);
    m_thread = std::thread([this] { exec(); });
    LOG_INFO("Driver thread started");
}

void DriverThread::stop()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Keeps a second call from joining the thread again.
        if (m_state == Stopped || stopRequested)
            return;
        stopRequested = true;
        if (m_state == Mounted) {
            setState(Unmounting);
            if (m_driver)
                m_driver->unmount();
        }
    }
    // Joined with the lock released: the driver thread needs it in setState() to finish. For the
    // same reason stop() must not run on the driver thread, which would join itself.
    if (m_thread.joinable())
        m_thread.join();
    LOG_INFO("Driver thread joined");
    setState(Stopped);
}

bool DriverThread::isFinished()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state == Stopping || m_state == Stopped;
}

void DriverThread::exec()
{
    try {
        // On an early stop the exit code stays NO_DRIVER_RESULT.
        if (!setState(DriverStarted))
            return;
        // Polling starts before the mount, so an exit event can arrive during it.
        schedulePoll();
        Driver *driver;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_driver = Platform::createDriver(m_config, m_factory);
            // A plain pointer lets the long exec() call below run without the lock, which stop()
            // needs.
            driver = m_driver.get();
        }
        DriverCallbacks callbacks;
        callbacks.onMounted = [this] { setState(Mounted); };
        callbacks.onUnmounted = [this] { setState(Unmounted); };
        driver->setCallbacks(std::move(callbacks));
        if (!setState(Mounting))
            return;
        const int result = driver->exec();
        // Set before Stopping, so that whoever sees isFinished() turn true here reads the final
        // code.
        m_exitCode = result;
        setState(Stopping);
    } catch (const std::exception &e) {
        LOG_INFO("Error: {}", e.what());
        m_exitCode = api::DRIVER_EXCEPTION;
        setState(Stopping);
    } catch (...) {
        LOG_INFO("Unknown exception, crashing");
        m_exitCode = api::UNKNOWN_EXCEPTION;
        // Leaving the thread function with an exception terminates the process.
        throw;
    }
}

void DriverThread::schedulePoll()
{
    m_comm->request("poll", picojson::value(), [this](const picojson::value &body) { onPoll(body); });
}

void DriverThread::onPoll(const picojson::value &body)
{
    const std::string event = body.get("event").get<std::string>();
    if (event == "exit") {
        LOG_INFO("Got exit event");
        stop();
        return;
    }
    if (event == "log") {
        const std::string level = body.get("level").get<std::string>();
        const log::Severity severity = log::severityFromText(level);
        if (severity != log::Severity::None) {
            // Info first, so that the message about the change gets through whatever the old level
            // was.
            log::setMaxSeverity(log::Severity::Info);
            LOG_INFO("Changing log severity to {}", log::severityName(severity));
            log::setMaxSeverity(severity);
        }
    }
    // An answer uses up its request, so each event except "exit" needs a new poll, unknown events
    // included.
    schedulePoll();
}

} // namespace orbelin::daemon
