#include "core/LocalValueCipher.h"

#include "connection/base/AesCbcHelper.h"
#include "core/ConfigurationManager.h"

#include <stdexcept>

const char *const LocalValueCipher::KeyPath = "security/localValueKey";
const char *const LocalValueCipher::IvPath = "security/localValueIv";
// Same values as the built-in configuration; every installation that shares
// a credential store or proxy settings must use the same pair.
const char *const LocalValueCipher::DefaultKeyHex = "ca7361b598eb18a50e792b580d91960a3303875ebdefc0a283c999a3d930fcc3";
const char *const LocalValueCipher::DefaultIvHex = "1541659865a4daf6baa8732bfbc5b463";

namespace {

const ConfigurationManager *configuration = nullptr;

// False when the configured values are not 32 and 16 bytes of hex.
bool keyAndIv(QByteArray &key, QByteArray &iv)
{
    QString keyHex = QString::fromLatin1(LocalValueCipher::DefaultKeyHex);
    QString ivHex = QString::fromLatin1(LocalValueCipher::DefaultIvHex);
    if (configuration) {
        keyHex = configuration->getString(QString::fromLatin1(LocalValueCipher::KeyPath), keyHex);
        ivHex = configuration->getString(QString::fromLatin1(LocalValueCipher::IvPath), ivHex);
    }
    key = QByteArray::fromHex(keyHex.toLatin1());
    iv = QByteArray::fromHex(ivHex.toLatin1());
    return key.size() == 32 && iv.size() == AesCbcHelper::IvLength;
}

// Runs one direction of the cipher with the configured key and IV; an empty
// text stays empty.
QString transform(const QString &text, bool (AesCbcHelper::*step)(const QString &, QString &, const QByteArray &) const,
                  const char *failure)
{
    if (text.isEmpty())
        return text;
    QByteArray key;
    QByteArray iv;
    QString out;
    if (!keyAndIv(key, iv) || !(AesCbcHelper(key).*step)(text, out, iv))
        throw std::runtime_error(failure);
    return out;
}

} // namespace

void LocalValueCipher::setConfiguration(const ConfigurationManager *config)
{
    configuration = config;
}

QString LocalValueCipher::encrypt(const QString &text)
{
    return transform(text, &AesCbcHelper::encryptToHex, "Unable to encrypt");
}

QString LocalValueCipher::decrypt(const QString &text)
{
    return transform(text, &AesCbcHelper::decryptFromHex, "Unable to decrypt");
}
