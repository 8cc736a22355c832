#pragma once

#include "EncryptorFactory.h"

#include <openssl/evp.h>

namespace orbelin::daemon {

// The drive key's AES-128-CTR set-up, shared read-only by all encryptors.
class AesEncryptorFactory : public EncryptorFactory
{
public:
    explicit AesEncryptorFactory(const unsigned char key[16]);
    ~AesEncryptorFactory() override;
    AesEncryptorFactory(const AesEncryptorFactory &) = delete;
    AesEncryptorFactory &operator=(const AesEncryptorFactory &) = delete;

    std::unique_ptr<CtrEncryptor> buildEncryptor(BackingFile &file) const override;
    std::uint32_t headerSize() const override { return 8; }

    // A cipher context holding the key schedule; encryptors copy it.
    EVP_CIPHER_CTX *key = nullptr;
};

} // namespace orbelin::daemon
