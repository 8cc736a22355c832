#pragma once

#include <memory>
#include <string>

namespace orbelin::daemon {

// The daemon's configuration, read from its environment. Path fields hold
// UTF-8 text checked by Platform::toWide; on this platform paths are bytes.
struct Config
{
    bool encryptionEnabled = false;
    std::string mount;
    std::string storage;
    std::string key;
    std::string volumeIcon;
    std::string brand;
};

std::unique_ptr<Config> readConfig();

} // namespace orbelin::daemon
