/*
 * Builds the configuration from environment variables and throws at the first missing or
 * unsupported one. Storage and mount are required, icon and brand are optional, and the key is
 * required only when a method is set. Values are copied into strings, so the result does not
 * depend on the environment afterwards.
 */
#include "Config.h"

#include "Platform.h"

#include <cstdlib>
#include <stdexcept>

namespace orbelin::daemon {

namespace {

const char *env(const char *name)
{
    return std::getenv(name);
}

// Checks that the value is UTF-8 (throws "bad conversion" otherwise).
std::string checkedText(const char *value)
{
    Platform::toWide(value);
    return value;
}

} // namespace

std::unique_ptr<Config> readConfig()
{
    auto config = std::make_unique<Config>();

    const char *storage = env("VANTOREL_STORAGE");
    if (!storage)
        throw std::runtime_error(std::string("Driver storage location not specified, use ") + "VANTOREL_STORAGE" +
                                 " environment variable to set.");
    config->storage = checkedText(storage);

    const char *mount = env("VANTOREL_MOUNT");
    if (!mount)
        throw std::runtime_error(std::string("Mount point not specified, use ") + "VANTOREL_MOUNT" +
                                 " environment variable to set.");
    config->mount = checkedText(mount);

    const char *method = env("VANTOREL_METHOD");
    // Unset means no encryption. A variable that is set but empty is not "aes128" and throws like
    // any other value.
    if (method) {
        if (std::string(method) != "aes128")
            throw std::runtime_error(std::string("Encryption mode '") + method + "', use " + "VANTOREL_METHOD" +
                                     " environment variable to set. Possible values are " + "aes128");
        config->encryptionEnabled = true;
    }

    const char *key = env("VANTOREL_KEY");
    if (!key && config->encryptionEnabled)
        throw std::runtime_error(std::string("Encryption key not specified, use ") + "VANTOREL_KEY" +
                                 " environment variable to set.");
    // Copied without the UTF-8 check, and also when encryption is off: with only VANTOREL_KEY set,
    // key is filled while encryptionEnabled stays false.
    if (key)
        config->key = key;

    if (const char *icon = env("VANTOREL_VOLUME_ICON"))
        config->volumeIcon = checkedText(icon);
    if (const char *brand = env("VANTOREL_BRAND"))
        config->brand = checkedText(brand);
    return config;
}

} // namespace orbelin::daemon
