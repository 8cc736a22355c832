#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

// One-shot AES-256-CBC (PKCS#7 padding) of a whole byte array or text, with
// hex text forms. Outputs are assigned only on success.
class AesCbcHelper
{
public:
    explicit AesCbcHelper(const QByteArray &key);

    bool encrypt(const QByteArray &plain, QByteArray &encrypted, const QByteArray &iv) const;
    bool decrypt(const QByteArray &encrypted, QByteArray &plain, const QByteArray &iv) const;

    // Lower-case hex of the ciphertext of the text's UTF-8 bytes.
    bool encryptToHex(const QString &text, QString &hexOut, const QByteArray &iv) const;
    // Lenient hex: characters that are not hex digits are skipped.
    bool decryptFromHex(const QString &hexText, QString &textOut, const QByteArray &iv) const;
    bool decryptToText(const QByteArray &encrypted, QString &textOut, const QByteArray &iv) const;

    static constexpr int IvLength = 16;

private:
    QByteArray key;
    const EVP_CIPHER *cipher;
};
