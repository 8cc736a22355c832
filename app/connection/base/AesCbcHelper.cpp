/*
 * Encrypts or decrypts a whole message by taking a fresh CipherCalculator through init, update and
 * final. The text and hex methods only convert around these two calls. The key is stored
 * unchecked; CipherCalculator tests it and fits its length on each call, so an empty key shows as
 * a false result there.
 */
#include "connection/base/AesCbcHelper.h"

#include "connection/base/CipherCalculator.h"

AesCbcHelper::AesCbcHelper(const QByteArray &key)
    : key(key)
    , cipher(EVP_aes_256_cbc())
{
}

// Padding always adds 1 to 16 bytes: 16 bytes of plain text give 32, and an empty text gives 16.
bool AesCbcHelper::encrypt(const QByteArray &plain, QByteArray &encrypted, const QByteArray &iv) const
{
    if (iv.size() != IvLength)
        return false;
    CipherCalculator calculator;
    if (!calculator.encryptInit(cipher, key, iv) || !calculator.encryptUpdate(plain)
        || !calculator.encryptFinal())
        return false;
    encrypted = calculator.takeResult();
    return true;
}

bool AesCbcHelper::decrypt(const QByteArray &encrypted, QByteArray &plain, const QByteArray &iv) const
{
    if (iv.size() != IvLength)
        return false;
    CipherCalculator calculator;
    if (!calculator.decryptInit(cipher, key, iv) || !calculator.decryptUpdate(encrypted)
        || !calculator.decryptFinal())
        return false;
    // Reached only after decryptFinal has accepted the padding.
    plain = calculator.takeResult();
    return true;
}

bool AesCbcHelper::encryptToHex(const QString &text, QString &hexOut, const QByteArray &iv) const
{
    QByteArray encrypted;
    if (!encrypt(text.toUtf8(), encrypted, iv))
        return false;
    hexOut = QString::fromLatin1(encrypted.toHex());
    return true;
}

bool AesCbcHelper::decryptFromHex(const QString &hexText, QString &textOut, const QByteArray &iv) const
{
    return decryptToText(QByteArray::fromHex(hexText.toLatin1()), textOut, iv);
}

bool AesCbcHelper::decryptToText(const QByteArray &encrypted, QString &textOut, const QByteArray &iv) const
{
    QByteArray plain;
    if (!decrypt(encrypted, plain, iv))
        return false;
    // Bytes that are not valid UTF-8 turn into replacement characters and do not make the call
    // fail.
    textOut = QString::fromUtf8(plain);
    return true;
}
