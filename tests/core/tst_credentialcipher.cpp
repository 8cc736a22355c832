/*
 * Checks the cipher for locally stored values against AES-256-CBC computed directly with OpenSSL,
 * then its behaviour with configured, missing and malformed keys. The cipher reads its key and IV
 * through a configuration pointer shared by the whole process, so tests that set it first take a
 * text made with the built-in values, and cleanup() clears it after each test.
 */
#include "CoreTestSetup.h"
#include "TestMain.h"

#include "core/ConfigurationManager.h"
#include "core/LocalValueCipher.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace {

// An independent computation of the expected bytes, so that a mistake in the cipher cannot confirm
// itself. Key and IV must be 32 and 16 bytes long, because OpenSSL reads that many without knowing
// the array sizes.
QByteArray referenceEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain)
{
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    // Padding adds between 1 and 16 bytes, so one extra block is always enough.
    QByteArray out(plain.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    EVP_EncryptUpdate(c, reinterpret_cast<unsigned char *>(out.data()), &n1,
                      reinterpret_cast<const unsigned char *>(plain.constData()), plain.size());
    // The last block goes behind what the update wrote. For 16 bytes of input the update gives 16
    // and this call another 16 of pure padding, so 32 bytes are kept.
    EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char *>(out.data()) + n1, &n2);
    EVP_CIPHER_CTX_free(c);
    return out.left(n1 + n2);
}

} // namespace

class TestCredentialCipher : public QObject
{
    Q_OBJECT
private slots:
    // The tests pass the address of a local ConfigurationManager, which is gone when they return.
    // Without the reset the next test would use a dangling pointer.
    void cleanup() { LocalValueCipher::setConfiguration(nullptr); }

    void builtInConfigurationHoldsTheDefaults()
    {
        ConfigurationManager config;
        config.load(QStringLiteral(":/config.json"));
        // The shipped configuration and the compiled constants must agree, otherwise values stored
        // under one could not be read under the other.
        QCOMPARE(config.getString(QString::fromLatin1(LocalValueCipher::KeyPath)),
                 QString::fromLatin1(LocalValueCipher::DefaultKeyHex));
        QCOMPARE(config.getString(QString::fromLatin1(LocalValueCipher::IvPath)),
                 QString::fromLatin1(LocalValueCipher::DefaultIvHex));
        // AES-256 takes a 32 byte key, and CBC an IV of one 16 byte block.
        QCOMPARE(QByteArray::fromHex(LocalValueCipher::DefaultKeyHex).size(), 32);
        QCOMPARE(QByteArray::fromHex(LocalValueCipher::DefaultIvHex).size(), 16);
    }

    // The number of hex digits is (bytes / 16 + 1) * 32 with integer division: 15 bytes give 32,
    // 16 bytes give 64 and 32 bytes give 96. The count is of UTF-8 bytes, so the two umlauts are
    // four bytes and fit one block.
    void cipherTextLengths_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("digits");
        QTest::newRow("1 byte") << "a" << 32;
        QTest::newRow("15 bytes") << "abcdefghijklmno" << 32;
        QTest::newRow("16 bytes") << "abcdefghijklmnop" << 64;
        QTest::newRow("drive key as hex") << QString(32, QLatin1Char('f')) << 96;
        QTest::newRow("multi-byte") << QStringLiteral("ää") << 32;
    }
    void cipherTextLengths()
    {
        QFETCH(QString, plain);
        QFETCH(int, digits);
        const QString encrypted = LocalValueCipher::encrypt(plain);
        QCOMPARE(encrypted.size(), digits);
        QCOMPARE(encrypted, encrypted.toLower());
        const QByteArray expected = referenceEncrypt(QByteArray::fromHex(LocalValueCipher::DefaultKeyHex),
                                                     QByteArray::fromHex(LocalValueCipher::DefaultIvHex), plain.toUtf8());
        QCOMPARE(encrypted.toLatin1(), expected.toHex());
        QCOMPARE(LocalValueCipher::decrypt(encrypted), plain);
        // Encryption writes lower-case digits, but decryption takes either case.
        QCOMPARE(LocalValueCipher::decrypt(encrypted.toUpper()), plain);
        // Equal values give equal cipher texts.
        QCOMPARE(LocalValueCipher::encrypt(plain), encrypted);
    }

    void emptyStaysEmpty()
    {
        QCOMPARE(LocalValueCipher::encrypt(QString()), QString());
        QCOMPARE(LocalValueCipher::decrypt(QString()), QString());
    }

    void undecipherableTextThrows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("foreign key") << "00112233445566778899aabbccddeeff";
        // Thirty of the 32 digits are 15 bytes, one short of a block.
        QTest::newRow("partial block") << LocalValueCipher::encrypt(QStringLiteral("secret")).left(30);
        QTest::newRow("no hex digits") << "zzzz";
    }
    void undecipherableTextThrows()
    {
        QFETCH(QString, text);
        QCOMPARE(messageOf([&] { LocalValueCipher::decrypt(text); }), QStringLiteral("Unable to decrypt"));
    }

    void settingOverridesTheBuiltInKey()
    {
        ConfigurationManager config;
        // 64 digits "1" decode to 32 bytes of 0x11 and 32 digits "2" to 16 bytes of 0x22, which
        // are the arrays the reference gets below.
        config.setString(QString::fromLatin1(LocalValueCipher::KeyPath), QString(64, QLatin1Char('1')));
        config.setString(QString::fromLatin1(LocalValueCipher::IvPath), QString(32, QLatin1Char('2')));
        const QString builtIn = LocalValueCipher::encrypt(QStringLiteral("value"));
        LocalValueCipher::setConfiguration(&config);
        const QString configured = LocalValueCipher::encrypt(QStringLiteral("value"));
        QVERIFY(configured != builtIn);
        QCOMPARE(configured.toLatin1(),
                 referenceEncrypt(QByteArray(32, '\x11'), QByteArray(16, '\x22'), "value").toHex());
        QCOMPARE(LocalValueCipher::decrypt(configured), QStringLiteral("value"));
        // A text made under the built-in key does not open once another key is configured.
        QCOMPARE(messageOf([&] { LocalValueCipher::decrypt(builtIn); }), QStringLiteral("Unable to decrypt"));

        // A tree without the keys falls back to the built-in values.
        ConfigurationManager empty;
        LocalValueCipher::setConfiguration(&empty);
        QCOMPARE(LocalValueCipher::encrypt(QStringLiteral("value")), builtIn);
    }

    void malformedSettingIsAnError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        // 62 digits are 31 bytes and 34 digits are 17, each one byte off. A key that is present
        // but empty is an error as well, unlike a missing one, which falls back to the built-in
        // value.
        QTest::newRow("short key") << QString(62, QLatin1Char('a')) << QString(32, QLatin1Char('b'));
        QTest::newRow("long iv") << QString(64, QLatin1Char('a')) << QString(34, QLatin1Char('b'));
        QTest::newRow("empty key") << "" << QString(32, QLatin1Char('b'));
    }
    void malformedSettingIsAnError()
    {
        QFETCH(QString, key);
        QFETCH(QString, iv);
        ConfigurationManager config;
        config.setString(QString::fromLatin1(LocalValueCipher::KeyPath), key);
        config.setString(QString::fromLatin1(LocalValueCipher::IvPath), iv);
        // Made before the setting takes effect, so the text itself is valid and only the malformed
        // setting can make decryption fail.
        const QString builtIn = LocalValueCipher::encrypt(QStringLiteral("value"));
        LocalValueCipher::setConfiguration(&config);
        QCOMPARE(messageOf([] { LocalValueCipher::encrypt(QStringLiteral("value")); }), QStringLiteral("Unable to encrypt"));
        QCOMPARE(messageOf([&] { LocalValueCipher::decrypt(builtIn); }), QStringLiteral("Unable to decrypt"));
    }
};

CORVANE_TEST_MAIN(TestCredentialCipher)
#include "tst_credentialcipher.moc"
