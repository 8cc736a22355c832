#pragma once

// An independent AES-128-CTR computation for checking storage files: the
// counter blocks are built here and encrypted one by one with AES-ECB.

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>

#include <cstdint>

namespace ctrref {

// The keystream bytes [offset, offset + length) of a file with this nonce.
inline QByteArray keystream(const QByteArray &key, const QByteArray &nonce, std::uint64_t offset, int length)
{
    QByteArray out;
    out.reserve(length + 32);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::uint64_t block = offset / 16;
    const int skip = static_cast<int>(offset % 16);
    while (out.size() < skip + length) {
        unsigned char counter[16];
        memcpy(counter, nonce.constData(), 8);
        for (int i = 0; i < 8; ++i)
            counter[15 - i] = static_cast<unsigned char>((block >> (8 * i)) & 0xFF);
        unsigned char ks[16];
        int n = 0;
        EVP_EncryptUpdate(ctx, ks, &n, counter, 16);
        out.append(reinterpret_cast<const char *>(ks), 16);
        ++block;
    }
    EVP_CIPHER_CTX_free(ctx);
    return out.mid(skip, length);
}

inline QByteArray crypt(const QByteArray &key, const QByteArray &nonce, std::uint64_t offset, const QByteArray &data)
{
    const QByteArray ks = keystream(key, nonce, offset, data.size());
    QByteArray out = data;
    for (int i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ ks[i]);
    return out;
}

// The plain content of a storage file: nonce header, then ciphertext.
inline QByteArray decryptStorageFile(const QString &path, const QByteArray &key, bool *ok = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray all = f.readAll();
    if (ok)
        *ok = true;
    if (all.size() < 8)
        return {};
    return crypt(key, all.left(8), 0, all.mid(8));
}

// The key bytes the daemon makes of the client's hex text: its digit table
// gives the letters a-f the values 0-5, and existing storage files depend on that.
inline QByteArray daemonKey(const QByteArray &key)
{
    QByteArray out;
    const QByteArray hex = key.toHex();
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a'; };
    for (int i = 0; i + 1 < hex.size(); i += 2)
        out.append(char(value(hex[i]) * 16 + value(hex[i + 1])));
    return out;
}

} // namespace ctrref
