#include "Platform.h"

#include "CrashClient.h"
#include "FuseDriver.h"
#include "Log.h"
#include "UnixSocket.h"

#include <unistd.h>

#include <cstdlib>

namespace orbelin::daemon::Platform {

std::string socketFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    return "/tmp/qelo-" + std::to_string(::geteuid());
}

std::unique_ptr<Socket> createSocket()
{
    return std::make_unique<UnixSocket>(socketFolder() + "/qelo");
}

std::unique_ptr<Driver> createDriver(const Config *config, const EncryptorFactory *factory)
{
    return std::make_unique<FuseDriver>(config, factory);
}

bool startCrashHandler(const std::string &socketPath)
{
    if (CrashClient::start(socketPath)) {
        LOG_INFO("Started out-of-process exception handler.");
        return true;
    }
    LOG_ERROR("Could not start out-of-process exception handler.");
    return false;
}

} // namespace orbelin::daemon::Platform
