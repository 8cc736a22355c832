#pragma once

#include <QByteArray>

#include <cstdint>

// PBKDF2-HMAC-SHA256 with exactly one 32-byte output block. Returns 1 when
// the key was written to out, 0 on failure (out untouched).
int pbkdf2HmacSha256(const unsigned char *password, int passwordLength, const unsigned char *salt,
                     int saltLength, uint32_t iterations, unsigned char *out);

// pbkdf2HmacSha256 over byte arrays; out must already hold 32 bytes.
int deriveKey(const QByteArray &password, const QByteArray &salt, uint32_t iterations, QByteArray &out);

// HMAC-SHA256 of data under key; empty on failure.
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

// length bytes from the cryptographic random generator. Throws
// std::runtime_error when the generator fails: weak key material is never
// handed out silently.
QByteArray randomBytes(int length);
