/*
 * Supplies the Linux side of the daemon's platform functions: its socket, its FUSE driver and its
 * crash handler. Both ways of connecting check the socket folder first, but they fail differently:
 * createSocket throws, as the daemon cannot go on without its client, while startCrashHandler logs
 * the problem and returns false.
 */
#include "Platform.h"

#include "CrashClient.h"
#include "FuseDriver.h"
#include "Log.h"
#include "SocketFolder.h"
#include "UnixSocket.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace orbelin::daemon::Platform {

std::string socketFolder()
{
    return sockets::folderPath();
}

std::unique_ptr<Socket> createSocket()
{
    // The client made the folder; one that is not ours alone is not trusted.
    const std::string problem = sockets::checkFolder(socketFolder());
    if (!problem.empty())
        throw std::runtime_error("Unable to connect to pipe: " + problem);
    return std::make_unique<UnixSocket>(socketFolder() + "/qelo");
}

std::unique_ptr<Driver> createDriver(const Config *config, const EncryptorFactory *factory)
{
    return std::make_unique<FuseDriver>(config, factory);
}

bool startCrashHandler(const std::string &socketPath)
{
    // The folder is taken from the path given, not from socketFolder: "/a/b/crash" leads to a
    // check of "/a/b".
    const std::string folder = socketPath.substr(0, socketPath.find_last_of('/'));
    const std::string problem = sockets::checkFolder(folder);
    if (!problem.empty()) {
        LOG_ERROR("Could not start out-of-process exception handler: {}", problem);
        return false;
    }
    if (CrashClient::start(socketPath)) {
        LOG_INFO("Started out-of-process exception handler.");
        return true;
    }
    LOG_ERROR("Could not start out-of-process exception handler.");
    return false;
}

} // namespace orbelin::daemon::Platform
