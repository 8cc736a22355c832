/*
 * Applies an AES counter-mode keystream at any byte offset, the same operation serving encryption
 * and decryption. crypt seeks only when the offset differs from where the last successful call
 * ended, then update runs the cipher. Each instance holds a single stream position that crypt
 * changes; clone gives an independent one.
 */
#include "AesEncryptor.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace orbelin::daemon {

AesEncryptor::AesEncryptor(const EVP_CIPHER_CTX *key, const unsigned char nonce[8])
{
    std::memcpy(counterBlock, nonce, 8);
    m_ctx = EVP_CIPHER_CTX_new();
    // Passing no cipher or key to the init keeps the copied key schedule and sets only the counter
    // block, whose zero upper half means block 0.
    if (!m_ctx || EVP_CIPHER_CTX_copy(m_ctx, key) != 1
        || EVP_EncryptInit_ex(m_ctx, nullptr, nullptr, nullptr, counterBlock) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here.
        EVP_CIPHER_CTX_free(m_ctx);
        throw std::runtime_error("Unable to set up the file cipher");
    }
}

AesEncryptor::~AesEncryptor()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

std::unique_ptr<CtrEncryptor> AesEncryptor::clone() const
{
    // The first eight bytes of the counter block are the nonce.
    return std::make_unique<AesEncryptor>(m_ctx, counterBlock);
}

void AesEncryptor::update(const unsigned char *input, std::uint64_t length, unsigned char *output)
{
    while (length > 0) {
        // OpenSSL takes an int length, so 3 GiB goes through in three pieces.
        const int chunk = length > (1u << 30) ? (1 << 30) : static_cast<int>(length);
        int written = 0;
        if (EVP_EncryptUpdate(m_ctx, output, &written, input, chunk) != 1 || written != chunk)
            throw std::runtime_error("Counter-mode transform failed");
        input += chunk;
        output += chunk;
        length -= static_cast<std::uint64_t>(chunk);
        blockOffset = static_cast<unsigned int>((blockOffset + static_cast<unsigned int>(chunk)) % 16);
    }
}

void AesEncryptor::reposition(std::uint64_t offset)
{
    std::uint64_t block = offset / 16;
    // Offset 4100 is block 256 with 4 bytes to skip: byte 14 becomes 1 and byte 15 becomes 0.
    for (int i = 15; i >= 8; --i) {
        counterBlock[i] = static_cast<unsigned char>(block & 0xFF);
        block >>= 8;
    }
    if (EVP_EncryptInit_ex(m_ctx, nullptr, nullptr, nullptr, counterBlock) != 1)
        throw std::runtime_error("Counter-mode reposition failed");
    blockOffset = 0;
    const unsigned int skip = static_cast<unsigned int>(offset % 16);
    if (skip) {
        unsigned char scratch[16] = {};
        // Uses up the keystream bytes before the offset; their output is discarded.
        update(scratch, skip, scratch);
    }
}

void AesEncryptor::crypt(const unsigned char *input, std::uint64_t offset, std::uint64_t length,
                         unsigned char *output)
{
    if (offset != nextOffset)
        reposition(offset);
    // Keep the state unusable for continuation until the transform succeeded.
    nextOffset = ~std::uint64_t(0);
    update(input, length, output);
    nextOffset = offset + length;
}

} // namespace orbelin::daemon
