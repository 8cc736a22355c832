#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbelin::daemon {

struct Config;
class Driver;
class EncryptorFactory;
class Socket;

namespace Platform {

// UTF-8 in, UTF-16 out; invalid UTF-8 throws std::range_error "bad conversion".
std::u16string toWide(const std::string &utf8);
std::int64_t currentProcessId();

// The client's socket, connected; throws when it cannot be reached.
std::unique_ptr<Socket> createSocket();
// The file-system driver for the drive of the config.
std::unique_ptr<Driver> createDriver(const Config *config, const EncryptorFactory *factory);
// Registers with the crash server listening on the given socket path.
bool startCrashHandler(const std::string &socketPath);

// The folder that holds the client's sockets (SocketFolder.h).
std::string socketFolder();

} // namespace Platform
} // namespace orbelin::daemon
