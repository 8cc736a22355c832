#pragma once

#include "CtrEncryptor.h"

#include <openssl/evp.h>

namespace orbelin::daemon {

// AES-128 in counter mode: counter block = 8-byte nonce + big-endian block
// index. Sequential calls continue the keystream; other offsets reposition.
class AesEncryptor : public CtrEncryptor
{
public:
    AesEncryptor(const EVP_CIPHER_CTX *key, const unsigned char nonce[8]);
    ~AesEncryptor() override;
    AesEncryptor(const AesEncryptor &) = delete;
    AesEncryptor &operator=(const AesEncryptor &) = delete;

    void crypt(const unsigned char *input, std::uint64_t offset, std::uint64_t length,
               unsigned char *output) override;
    std::unique_ptr<CtrEncryptor> clone() const override;

    unsigned char counterBlock[16] = {};
    unsigned int blockOffset = 0;
    std::uint64_t nextOffset = 0;

private:
    void update(const unsigned char *input, std::uint64_t length, unsigned char *output);
    void reposition(std::uint64_t offset);

    EVP_CIPHER_CTX *m_ctx = nullptr;
};

} // namespace orbelin::daemon
