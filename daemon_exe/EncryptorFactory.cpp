/*
 * Turns the key text of the config into the factory that makes encryptors. Characters are decoded
 * in pairs, whitespace left out, into a buffer that is wiped on every way out of the function. The
 * mode and the key length are checked only after the whole text is decoded, so a bad character is
 * reported before either of them.
 */
#include "EncryptorFactory.h"

#include "AesEncryptorFactory.h"
#include "Config.h"
#include "Log.h"

#include <openssl/crypto.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbelin::daemon {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a';
    if (c >= 'A' && c <= 'F')
        return c - 'A';
    throw std::runtime_error("Encryption key contains non-hexadecimal character");
}

std::unique_ptr<EncryptorFactory> buildEncryptorFactory(const Config &config)
{
    LOG_INFO("Building encryptor");
    // Room for every byte up front: a growing vector would free copies of
    // the key it never wiped. The wipe also covers a key refused halfway.
    std::vector<unsigned char> key;
    key.reserve(config.key.size() / 2 + 1);
    // Declared after key, so it is destroyed first, while the memory it wipes still belongs to the
    // vector.
    struct Wipe
    {
        std::vector<unsigned char> &bytes;
        ~Wipe()
        {
            if (bytes.capacity() > 0)
                OPENSSL_cleanse(bytes.data(), bytes.capacity());
        }
    } wipe{key};
    // Stays -1 while no first digit waits for its partner; "4" then "2" gives 4 * 16 + 2 = 66.
    int high = -1;
    for (const char c : config.key) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const int value = hexDigitValue(c);
        if (high < 0) {
            high = value;
        } else {
            key.push_back(static_cast<unsigned char>(high * 16 + value));
            high = -1;
        }
    }
    if (!config.encryptionEnabled)
        throw std::runtime_error("Only AES128 encryption mode supported");
    if (key.size() * 8 != 128)
        throw std::runtime_error("Invalid key size, expected " + std::to_string(128) + " got " +
                                 std::to_string(key.size() * 8) + "!");
    return std::make_unique<AesEncryptorFactory>(key.data());
}

} // namespace orbelin::daemon
