/*
 * Derives keys with PBKDF2 over HMAC-SHA256, computes single HMACs and supplies random bytes, all
 * through OpenSSL. Both the derivation and the single HMAC run on one small class that is keyed
 * once and then fed message after message. The key functions report failure by 0 or an empty
 * array, whereas randomBytes throws.
 */
#include "core/KeyDerivation.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

constexpr int DigestLength = 32;

struct MacDeleter
{
    void operator()(EVP_MAC *mac) const { EVP_MAC_free(mac); }
    void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
};

// One keyed HMAC-SHA256 context, re-initialised with the same key per message.
class HmacSha256
{
public:
    // Any failing step leaves keyed false, and compute then refuses to run; callers learn of a
    // failed setup only there.
    HmacSha256(const unsigned char *key, size_t keyLength)
    {
        mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (!mac)
            return;
        ctx.reset(EVP_MAC_CTX_new(mac.get()));
        if (!ctx)
            return;
        // A writable array, because the OpenSSL parameter takes a non-const pointer. The length 0
        // below makes OpenSSL measure the string itself.
        char digestName[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end(),
        };
        // A zero-length key still needs a valid pointer.
        static const unsigned char emptyKey[1] = {0};
        keyed = EVP_MAC_init(ctx.get(), keyLength ? key : emptyKey, keyLength, params) == 1;
    }

    // Writes exactly 32 bytes to out, which must have room for them. The data may overlap out,
    // since it is consumed before the result is written.
    bool compute(const unsigned char *data, size_t length, unsigned char *out)
    {
        if (!keyed)
            return false;
        // A null key restarts the context with the key it already has, which spares the key setup
        // in each round. The constructor's initialisation serves the first message.
        if (!first && EVP_MAC_init(ctx.get(), nullptr, 0, nullptr) != 1)
            return false;
        first = false;
        size_t written = 0;
        return EVP_MAC_update(ctx.get(), data, length) == 1
            && EVP_MAC_final(ctx.get(), out, &written, DigestLength) == 1 && written == DigestLength;
    }

private:
    std::unique_ptr<EVP_MAC, MacDeleter> mac;
    std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx;
    bool keyed = false;
    bool first = true;
};

} // namespace

// Returns 1 on success and 0 on failure, and writes out only on success. The key is always 32
// bytes long.
int pbkdf2HmacSha256(const unsigned char *password, int passwordLength, const unsigned char *salt,
                     int saltLength, uint32_t iterations, unsigned char *out)
{
    if (passwordLength < 0 || saltLength < 0 || !out)
        return 0;
    // The first message is the salt followed by a four-byte block number, so a 16-byte salt takes
    // 20 bytes.
    const size_t bufferLength = static_cast<size_t>(saltLength) + 4;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferLength]);
    if (!buffer)
        return 0;
    if (saltLength)
        std::memcpy(buffer.get(), salt, static_cast<size_t>(saltLength));
    // Block index 1, big-endian: the only block of a 32-byte key.
    buffer[saltLength + 0] = 0;
    buffer[saltLength + 1] = 0;
    buffer[saltLength + 2] = 0;
    buffer[saltLength + 3] = 1;

    HmacSha256 hmac(password, static_cast<size_t>(passwordLength));
    unsigned char t[DigestLength] = {0};
    unsigned char u[DigestLength];
    // Round 1 hashes salt and block number, each later round the previous result, and t collects
    // the XOR of them all. With iterations at 4294967295, ++j wraps to 0 and would still satisfy
    // the first condition; the second ends the loop.
    for (uint32_t j = 1; j <= iterations && j != 0; ++j) {
        const bool ok = j == 1 ? hmac.compute(buffer.get(), bufferLength, u) : hmac.compute(u, DigestLength, u);
        if (!ok)
            return 0;
        for (int i = 0; i < DigestLength; ++i)
            t[i] ^= u[i];
    }
    std::memcpy(out, t, DigestLength);
    return 1;
}

// The caller must size out to at least 32 bytes beforehand; only the first 32 are overwritten.
int deriveKey(const QByteArray &password, const QByteArray &salt, uint32_t iterations, QByteArray &out)
{
    if (out.size() < DigestLength)
        return 0;
    return pbkdf2HmacSha256(reinterpret_cast<const unsigned char *>(password.constData()), password.size(),
                            reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(),
                            iterations, reinterpret_cast<unsigned char *>(out.data()));
}

// An empty result means failure, as a real HMAC has 32 bytes.
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    HmacSha256 hmac(reinterpret_cast<const unsigned char *>(key.constData()), static_cast<size_t>(key.size()));
    QByteArray out(DigestLength, '\0');
    if (!hmac.compute(reinterpret_cast<const unsigned char *>(data.constData()), static_cast<size_t>(data.size()),
                      reinterpret_cast<unsigned char *>(out.data())))
        return QByteArray();
    return out;
}

// A generator failure throws, so that the zero-filled buffer is not taken for random data. A
// length of zero or less gives an empty array.
QByteArray randomBytes(int length)
{
    if (length <= 0)
        return QByteArray();
    QByteArray bytes(length, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), length) != 1) {
        char text[120] = {0};
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        throw std::runtime_error(std::string("randomBytes: random generator failed: ") + text);
    }
    return bytes;
}
