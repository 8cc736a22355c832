/*
 * Drives an OpenSSL cipher context and collects its output in one buffer. Encryption and
 * decryption share init, update and finish, differing in the direction flag and the spare room.
 * The order is init, any number of updates, final, takeResult; update and finish return false
 * until an init has succeeded. The buffer may be longer than the result, and only its first used
 * bytes count.
 */
#include "connection/base/CipherCalculator.h"

#include <limits>
#include <utility>

// A failed allocation leaves context null, which init reports as false.
CipherCalculator::CipherCalculator()
    : context(EVP_CIPHER_CTX_new())
{
}

CipherCalculator::~CipherCalculator()
{
    EVP_CIPHER_CTX_free(context);
}

bool CipherCalculator::init(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv, int enc)
{
    if (!context || !cipher)
        return false;
    const int keyLength = EVP_CIPHER_get_key_length(cipher);
    const int ivLength = EVP_CIPHER_get_iv_length(cipher);
    if (iv.size() != ivLength)
        return false;
    // Padded, an empty key would become all zero bytes: a key anyone knows.
    if (key.isEmpty())
        return false;
    // The session key may be one byte short (its leading zero byte is not
    // part of the number); pad it explicitly rather than read past it.
    QByteArray fullKey = key.left(keyLength);
    // The zeros go at the end: for a 32-byte cipher key, 31 bytes are followed by one zero byte.
    // Longer keys were already cut by left().
    if (fullKey.size() < keyLength)
        fullKey.append(QByteArray(keyLength - fullKey.size(), '\0'));
    const bool ok = EVP_CipherInit_ex(context, cipher, nullptr,
                                      reinterpret_cast<const unsigned char *>(fullKey.constData()),
                                      reinterpret_cast<const unsigned char *>(iv.constData()), enc)
        == 1;
    initialised = ok;
    return ok;
}

void CipherCalculator::reserve(int extra)
{
    if (output.size() < used + extra)
        output.resize(used + extra);
}

bool CipherCalculator::update(const QByteArray &data, int extraRoom)
{
    if (!initialised)
        return false;
    // An empty message is no error; finish still adds its padding block when encrypting.
    if (data.isEmpty())
        return true;
    // Subtracting from the limit keeps the check itself from overflowing, which adding the three
    // sizes could do.
    if (data.size() > std::numeric_limits<int>::max() - used - extraRoom)
        return false;
    reserve(data.size() + extraRoom);
    int written = 0;
    if (EVP_CipherUpdate(context, reinterpret_cast<unsigned char *>(output.data()) + used, &written,
                         reinterpret_cast<const unsigned char *>(data.constData()), data.size())
        != 1)
        return false;
    // Counts what was written, not what was passed in, since the cipher holds back incomplete
    // blocks: encrypting 20 bytes with AES writes 16 here and leaves 4 for finish.
    used += written;
    return true;
}

bool CipherCalculator::finish()
{
    if (!initialised)
        return false;
    // The final step writes at most one block, and OpenSSL's largest block is 32 bytes.
    reserve(32);
    int written = 0;
    if (EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char *>(output.data()) + used, &written) != 1)
        return false;
    used += written;
    return true;
}

bool CipherCalculator::encryptInit(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv)
{
    return init(cipher, key, iv, 1);
}

bool CipherCalculator::encryptUpdate(const QByteArray &data)
{
    return update(data, 32);
}

bool CipherCalculator::encryptFinal()
{
    return finish();
}

bool CipherCalculator::decryptInit(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv)
{
    return init(cipher, key, iv, 0);
}

bool CipherCalculator::decryptUpdate(const QByteArray &data)
{
    return update(data, 128);
}

bool CipherCalculator::decryptFinal()
{
    return finish();
}

// Cuts off the spare room before handing over the buffer. For 20 bytes encrypted with AES, output
// had grown to 52 bytes, used is 32, and 32 are returned. Afterwards the buffer is empty, but a
// new message needs a new init.
QByteArray CipherCalculator::takeResult()
{
    output.resize(used);
    used = 0;
    return std::exchange(output, QByteArray());
}
