#include "CommunicationSocket.h"
#include "Config.h"
#include "DriverThread.h"
#include "DriveStatus.h"
#include "EncryptorFactory.h"
#include "Log.h"
#include "Platform.h"
#include "Socket.h"

#include <openssl/crypto.h>

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

using namespace orbelin::daemon;

namespace {

volatile sig_atomic_t g_stopSignal = 0;

void onStopSignal(int sig)
{
    g_stopSignal = sig;
}

// SIGTERM, SIGINT and SIGHUP stop the drive as the "exit" event does; the
// pipe loop sees the flag within one poll interval.
void installStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime reads /proc/self/environ into a small anonymous
// mapping of its own before main and keeps it: the key text in it goes too.
// Byte by byte and unchecked, as the mappings hold the runtime's redzones.
__attribute__((no_sanitize_address)) void wipeInMapping(char *from, char *to, const std::string &key)
{
    static const char name[] = "VANTOREL_KEY=";
    const size_t nameSize = sizeof(name) - 1;
    for (char *p = from; p + nameSize + key.size() <= to; ++p) {
        size_t i = 0;
        while (i < nameSize && p[i] == name[i])
            ++i;
        if (i < nameSize)
            continue;
        char *value = p + nameSize;
        size_t j = 0;
        while (j < key.size() && value[j] == key[j])
            ++j;
        if (j == key.size()) {
            for (size_t k = 0; k < key.size(); ++k)
                static_cast<volatile char *>(value)[k] = 0;
        }
    }
}

void wipeRuntimeEnvironmentCopy(const std::string &key)
{
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps || key.empty()) {
        if (maps)
            std::fclose(maps);
        return;
    }
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0;
        unsigned long to = 0;
        char perms[5] = {};
        unsigned long offset = 0;
        char device[16] = {};
        unsigned long inode = 1;
        char path[2] = {};
        const int fields = std::sscanf(line, "%lx-%lx %4s %lx %15s %lu %1s", &from, &to, perms, &offset, device,
                                       &inode, path);
        // Only small anonymous read-write mappings: the shadow memory is huge.
        if (fields != 6 || std::strncmp(perms, "rw", 2) != 0 || inode != 0 || to - from > (1UL << 20))
            continue;
        wipeInMapping(reinterpret_cast<char *>(from), reinterpret_cast<char *>(to), key);
    }
    std::fclose(maps);
}
#endif

// The key schedule is all the daemon needs from here on; the key text
// goes from its memory and from its environment (/proc/<pid>/environ).
void wipeKeyText(Config &config)
{
#if defined(__SANITIZE_ADDRESS__)
    wipeRuntimeEnvironmentCopy(config.key);
#endif
    if (!config.key.empty())
        OPENSSL_cleanse(&config.key[0], config.key.size());
    config.key.clear();
    config.key.shrink_to_fit();
    if (char *text = std::getenv("VANTOREL_KEY"))
        OPENSSL_cleanse(text, std::strlen(text));
    ::unsetenv("VANTOREL_KEY");
}

log::Severity startSeverity()
{
    const char *level = std::getenv("VANTOREL_LOG_LEVEL");
    if (!level) {
        std::cerr << "Log level not specified, logging to level " << "INFO" << ". Use environment variable "
                  << "VANTOREL_LOG_LEVEL" << " to specify the severity" << std::endl;
        return log::Severity::Info;
    }
    const log::Severity severity = log::severityFromText(level);
    if (severity == log::Severity::None) {
        std::cerr << "Invalid log level value, logging to level " << "INFO" << ". " << std::endl;
        return log::Severity::Info;
    }
    return severity;
}

} // namespace

int main()
{
    installStopSignals();
    log::init(startSeverity());
    if (const char *file = std::getenv("VANTOREL_LOG_FILE")) {
        std::cerr << "Logging to file " << file << std::endl;
        try {
            log::addFile(file);
        } catch (const std::exception &e) {
            // A log folder that cannot be written must not stop the drive.
            std::cerr << "Unable to open the log file: " << e.what() << std::endl;
        }
    } else {
        std::cerr << "Log file not specified, logging to console only. Use environment variable "
                  << "VANTOREL_LOG_FILE" << " to specify the log file" << std::endl;
    }
    Platform::startCrashHandler(Platform::socketFolder() + "/qelo-breakpad");

    int exitCode = api::DRIVER_EXCEPTION;
    try {
        LOG_INFO("App starting");
        std::unique_ptr<Config> config = readConfig();
        std::unique_ptr<EncryptorFactory> factory = buildEncryptorFactory(*config);
        wipeKeyText(*config);
        std::unique_ptr<Socket> socket = Platform::createSocket();
        auto comm = std::make_unique<CommunicationSocket>(socket.get());
        auto thread = std::make_unique<DriverThread>(comm.get(), factory.get(), config.get());
        // A stop that came during start-up is served without mounting.
        if (g_stopSignal) {
            LOG_INFO("Got signal {} before mounting, stopping", static_cast<int>(g_stopSignal));
            thread->stop();
        } else {
            thread->start();
        }
        while (!thread->isFinished()) {
            if (g_stopSignal) {
                LOG_INFO("Got signal {}, stopping", static_cast<int>(g_stopSignal));
                thread->stop();
                break;
            }
            if (!comm->processOne())
                break;
        }
        if (!thread->isFinished()) {
            LOG_INFO("Stopping FS thread");
            thread->stop();
        }
        exitCode = thread->exitCode();
        thread.reset();
        comm.reset();
        socket.reset();
        factory.reset();
        config.reset();
    } catch (const std::exception &e) {
        LOG_ERROR("Error {}", e.what());
        exitCode = api::DRIVER_EXCEPTION;
    }
    log::shutdown();
    return exitCode;
}
