#include "AesEncryptorFactory.h"

#include "AesEncryptor.h"
#include "BackingFile.h"
#include "Log.h"
#include "SysCallError.h"

#include <openssl/rand.h>

#include <cerrno>
#include <stdexcept>

namespace orbelin::daemon {

AesEncryptorFactory::AesEncryptorFactory(const unsigned char keyBytes[16])
{
    key = EVP_CIPHER_CTX_new();
    const unsigned char zero[16] = {};
    if (!key || EVP_EncryptInit_ex(key, EVP_aes_128_ctr(), nullptr, keyBytes, zero) != 1) {
        EVP_CIPHER_CTX_free(key);
        throw std::runtime_error("Unable to set up the AES key");
    }
}

AesEncryptorFactory::~AesEncryptorFactory()
{
    EVP_CIPHER_CTX_free(key);
}

std::unique_ptr<CtrEncryptor> AesEncryptorFactory::buildEncryptor(BackingFile &file) const
{
    // Any failure goes to the caller, which refuses the file's content:
    // there is no mode in which it would pass through unencrypted.
    unsigned char nonce[8];
    if (file.size() >= 8) {
        if (file.read(nonce, 8, 0) != 8)
            throw SysCallError("Short read of the file header", EIO);
    } else {
        LOG_DEBUG("Setting up new IV for file");
        if (RAND_bytes(nonce, sizeof nonce) != 1)
            throw SysCallError("No random bytes for the file header", EIO);
        // A full disk is not an unreadable file: the caller writes the
        // header again once there is room.
        if (file.write(nonce, 8, 0) != 8) {
            file.truncate(0);
            throw SysCallError("Write to file", ENOSPC);
        }
        // No forced sync: the page cache is coherent for every reader.
    }
    return std::make_unique<AesEncryptor>(key, nonce);
}

} // namespace orbelin::daemon
