#pragma once

#include <QByteArray>

#include <openssl/evp.h>

// Drives one EVP cipher context through one encryption or decryption and
// collects the output. Streaming callers call takeResult() after every
// update, so each call hands out exactly what that update produced.
class CipherCalculator
{
public:
    CipherCalculator();
    virtual ~CipherCalculator();

    CipherCalculator(const CipherCalculator &) = delete;
    CipherCalculator &operator=(const CipherCalculator &) = delete;

    // A key shorter than the cipher's key length is zero-padded at its end;
    // an empty key, and an iv of another length than the cipher's, are refused.
    bool encryptInit(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv);
    bool encryptUpdate(const QByteArray &data);
    bool encryptFinal();

    bool decryptInit(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv);
    bool decryptUpdate(const QByteArray &data);
    // False on wrong padding or a length that is not a whole number of blocks.
    bool decryptFinal();

    QByteArray takeResult();

private:
    bool init(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv, int enc);
    bool update(const QByteArray &data, int reserve);
    bool finish();
    void reserve(int extra);

    EVP_CIPHER_CTX *context;
    QByteArray output;
    int used = 0;
    bool initialised = false;
};
