/*
 * Checks AES-256-CBC encryption, both in one call and in pieces, and SHA-256 digests against
 * published values. Expected cipher blocks that the published vectors lack are built by hand from
 * a raw block encryption and an XOR, independently of the classes under test. The failure tests
 * preset the output with "untouched" and compare it afterwards, since a refused call must leave
 * the caller's variable as it was.
 */
#include "TestMain.h"

#include "connection/base/AesCbcHelper.h"
#include "connection/base/CipherCalculator.h"
#include "connection/DigestCalculator.h"

#include <openssl/evp.h>

namespace {

// NIST SP 800-38A, F.2.5 / F.2.6 (CBC-AES256).
const QByteArray NistKey = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray NistIv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray NistPlain = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a"
                                                 "ae2d8a571e03ac9c9eb76fac45af8e51"
                                                 "30c81c46a35ce411e5fbc1191a0a52ef"
                                                 "f69f2445df4f9b17ad2b417be66c3710");
const QByteArray NistCipher = QByteArray::fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                                  "9cfc4e967edb808d679f777bc6702c7d"
                                                  "39f23369a9d9bacfa530e26304231461"
                                                  "b2eb05e2c39be9fcda6c19078c6a9d1b");

// Encrypts one 16-byte block without chaining or padding. CBC is this applied to the plain block
// XORed with the previous cipher block, or with the IV for the first, so callers can forge any
// single CBC block. The output has 32 bytes because OpenSSL may ask for room beyond the input
// size; the result is cut to what was written.
QByteArray rawBlockEncrypt(const QByteArray &key, const QByteArray &block)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(32, '\0');
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                      reinterpret_cast<const unsigned char *>(block.constData()), block.size());
    EVP_CIPHER_CTX_free(ctx);
    return out.left(n);
}

// The length comes from the first argument, so the second must be at least as long.
QByteArray xorBytes(const QByteArray &a, const QByteArray &b)
{
    QByteArray r(a.size(), '\0');
    for (int i = 0; i < a.size(); ++i)
        r[i] = static_cast<char>(a[i] ^ b[i]);
    return r;
}

// The bytes run 3, 10, 17 and so on, repeating only after 256, so neighbouring blocks differ and a
// lost or swapped one shows.
QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i * 7 + 3);
    return b;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name with _data exists, it
// fills a table first and the test runs once per row, fetching the columns by name.
class TestCiphers : public QObject
{
    Q_OBJECT
private slots:
    void nistVectorEncrypts()
    {
        QByteArray encrypted;
        QVERIFY(AesCbcHelper(NistKey).encrypt(NistPlain, encrypted, NistIv));
        // The plain text is exactly four blocks, 64 bytes, so padding adds a whole fifth block and
        // gives 80.
        QCOMPARE(encrypted.size(), 80);
        QCOMPARE(encrypted.left(64).toHex(), NistCipher.toHex());
        // The appended block is a full block of padding bytes 0x10, chained.
        const QByteArray padBlock = rawBlockEncrypt(NistKey, xorBytes(QByteArray(16, '\x10'), NistCipher.right(16)));
        QCOMPARE(encrypted.mid(64).toHex(), padBlock.toHex());
    }

    void nistVectorDecrypts()
    {
        // Without its final block the library holds back the last cipher
        // block; the first three decrypt exactly as published.
        CipherCalculator calc;
        QVERIFY(calc.decryptInit(EVP_aes_256_cbc(), NistKey, NistIv));
        QVERIFY(calc.decryptUpdate(NistCipher));
        QCOMPARE(calc.takeResult().toHex(), NistPlain.left(48).toHex());

        // The published cipher text carries no padding. Appending this hand-made block turns it
        // into a complete message that the one-shot decrypt can finish.
        const QByteArray padBlock = rawBlockEncrypt(NistKey, xorBytes(QByteArray(16, '\x10'), NistCipher.right(16)));
        QByteArray plain;
        QVERIFY(AesCbcHelper(NistKey).decrypt(NistCipher + padBlock, plain, NistIv));
        QCOMPARE(plain.toHex(), NistPlain.toHex());
    }

    void paddedLengths_data()
    {
        // The cipher size is the next multiple of 16 strictly above the plain size: 15 gives 16,
        // but 16 gives 32, and 1000 gives 1008.
        QTest::addColumn<int>("plainSize");
        QTest::addColumn<int>("cipherSize");
        QTest::newRow("empty") << 0 << 16;
        QTest::newRow("15") << 15 << 16;
        QTest::newRow("16") << 16 << 32;
        QTest::newRow("17") << 17 << 32;
        QTest::newRow("32") << 32 << 48;
        QTest::newRow("1000") << 1000 << 1008;
    }
    void paddedLengths()
    {
        QFETCH(int, plainSize);
        QFETCH(int, cipherSize);
        const QByteArray plain = pattern(plainSize);
        QByteArray encrypted;
        AesCbcHelper helper(NistKey);
        QVERIFY(helper.encrypt(plain, encrypted, NistIv));
        QCOMPARE(encrypted.size(), cipherSize);
        // In the empty row the preset proves that decrypt really assigns an empty result instead
        // of leaving the variable alone.
        QByteArray back = "untouched";
        QVERIFY(helper.decrypt(encrypted, back, NistIv));
        QCOMPARE(back, plain);
        if (plainSize == 0) {
            // The only block is sixteen bytes of value 16.
            QCOMPARE(encrypted.toHex(), rawBlockEncrypt(NistKey, xorBytes(QByteArray(16, '\x10'), NistIv)).toHex());
        }
    }

    void wrongIvLengthIsRefused_data()
    {
        // AES-CBC needs an IV of 16 bytes; the rows take the lengths on either side of it and a
        // missing IV.
        QTest::addColumn<int>("ivSize");
        QTest::newRow("0") << 0;
        QTest::newRow("15") << 15;
        QTest::newRow("17") << 17;
    }
    void wrongIvLengthIsRefused()
    {
        QFETCH(int, ivSize);
        AesCbcHelper helper(NistKey);
        QByteArray out = "untouched";
        QVERIFY(!helper.encrypt("data", out, QByteArray(ivSize, 'i')));
        QCOMPARE(out, QByteArray("untouched"));
        QVERIFY(!helper.decrypt(QByteArray(16, 'x'), out, QByteArray(ivSize, 'i')));
        QCOMPARE(out, QByteArray("untouched"));
        CipherCalculator calc;
        QVERIFY(!calc.encryptInit(EVP_aes_256_cbc(), NistKey, QByteArray(ivSize, 'i')));
        // A refused init must leave the calculator unusable, so a caller who ignores its result
        // still gets no cipher text.
        QVERIFY(!calc.encryptUpdate("data"));
    }

    void emptyKeyIsRefused()
    {
        // A session key cleared by a failed login must not turn into 32 zero bytes.
        AesCbcHelper helper{QByteArray()};
        QByteArray out = "untouched";
        QVERIFY(!helper.encrypt("data", out, NistIv));
        QCOMPARE(out, QByteArray("untouched"));
        QByteArray zeroKeyCipher;
        // This text would decrypt if the empty key were padded like other short keys, so the
        // refusal that follows shows that an empty key is handled separately.
        QVERIFY(AesCbcHelper(QByteArray(32, '\0')).encrypt("data", zeroKeyCipher, NistIv));
        QVERIFY(!helper.decrypt(zeroKeyCipher, out, NistIv));
        QCOMPARE(out, QByteArray("untouched"));
        QString text = QStringLiteral("untouched");
        QVERIFY(!helper.encryptToHex(QStringLiteral("data"), text, NistIv));
        QCOMPARE(text, QStringLiteral("untouched"));
        // The same rule is checked one level down: after a refused init, the later steps fail too.
        CipherCalculator enc;
        QVERIFY(!enc.encryptInit(EVP_aes_256_cbc(), QByteArray(), NistIv));
        QVERIFY(!enc.encryptUpdate("data"));
        QVERIFY(!enc.encryptFinal());
        CipherCalculator dec;
        QVERIFY(!dec.decryptInit(EVP_aes_256_cbc(), QByteArray(), NistIv));
        QVERIFY(!dec.decryptUpdate(zeroKeyCipher));
    }

    void badCiphertextFailsAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("cipherText");
        AesCbcHelper helper(NistKey);
        QByteArray good;
        helper.encrypt(pattern(40), good, NistIv);
        // Re-encrypt a last block whose padding byte is 0 / 17 / inconsistent.
        const QByteArray prev = good.mid(good.size() - 32, 16);
        // 40 bytes encrypt to 48, so the last block holds plain bytes 32 to 39 followed by eight
        // padding bytes of value 8. The rows below alter this block; valid padding values are 1 to
        // 16.
        const QByteArray lastPlain = pattern(40).mid(32) + QByteArray(8, '\x08');
        QByteArray zeroPad = lastPlain;
        zeroPad[15] = 0;
        QByteArray tooBig = lastPlain;
        tooBig[15] = 17;
        QByteArray mixed = lastPlain;
        // The final byte still claims 8 bytes of padding, so positions 8 to 15 must all be 8;
        // position 9 now breaks that.
        mixed[9] = 7;
        for (const auto &row : {std::make_pair("padding 0", zeroPad), std::make_pair("padding 17", tooBig),
                                std::make_pair("inconsistent", mixed)}) {
            // XORing with the preceding cipher block before encrypting makes decryption yield
            // exactly the altered plain block, so nothing but the padding is wrong.
            QTest::newRow(row.first) << good.left(good.size() - 16) + rawBlockEncrypt(NistKey, xorBytes(row.second, prev));
        }
        // 47 bytes are not a multiple of 16, and empty input has no block that could hold padding.
        QTest::newRow("partial block") << good.left(good.size() - 1);
        QTest::newRow("empty") << QByteArray();
    }
    void badCiphertextFailsAtTheEnd()
    {
        QFETCH(QByteArray, cipherText);
        AesCbcHelper helper(NistKey);
        QByteArray out = "untouched";
        QVERIFY(!helper.decrypt(cipherText, out, NistIv));
        QCOMPARE(out, QByteArray("untouched"));

        CipherCalculator calc;
        QVERIFY(calc.decryptInit(EVP_aes_256_cbc(), NistKey, NistIv));
        // The update accepts even these inputs; only the final step reports the damage. Plain text
        // taken before decryptFinal() succeeds is therefore still unconfirmed.
        QVERIFY(calc.decryptUpdate(cipherText));
        QVERIFY(!calc.decryptFinal());
    }

    void streamingEqualsOneShot_data()
    {
        // Pieces of 1 and 7 bytes straddle block borders, 16 matches them, and 4099 is 256 blocks
        // plus 3 bytes, so the offset within a block shifts with each piece. 70001 bytes make 17
        // such pieces and a last one of 318.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("chunk");
        QTest::newRow("1 byte pieces") << 100 << 1;
        QTest::newRow("7 byte pieces") << 1000 << 7;
        QTest::newRow("block pieces") << 4096 << 16;
        QTest::newRow("odd large pieces") << 70001 << 4099;
    }
    void streamingEqualsOneShot()
    {
        QFETCH(int, size);
        QFETCH(int, chunk);
        const QByteArray plain = pattern(size);
        QByteArray oneShot;
        QVERIFY(AesCbcHelper(NistKey).encrypt(plain, oneShot, NistIv));

        CipherCalculator enc;
        QVERIFY(enc.encryptInit(EVP_aes_256_cbc(), NistKey, NistIv));
        QByteArray streamed;
        for (int i = 0; i < size; i += chunk) {
            QVERIFY(enc.encryptUpdate(plain.mid(i, chunk)));
            // The result is taken after each update, so it must hand out only new bytes, or the
            // sum would contain duplicates. It may be empty while a block is still filling.
            streamed += enc.takeResult();
        }
        QVERIFY(enc.encryptFinal());
        streamed += enc.takeResult();
        QCOMPARE(streamed, oneShot);

        CipherCalculator dec;
        QVERIFY(dec.decryptInit(EVP_aes_256_cbc(), NistKey, NistIv));
        QByteArray back;
        for (int i = 0; i < oneShot.size(); i += chunk) {
            QVERIFY(dec.decryptUpdate(oneShot.mid(i, chunk)));
            back += dec.takeResult();
        }
        // The last block is held back until here, because only the end of the input shows which
        // block carries the padding.
        QVERIFY(dec.decryptFinal());
        back += dec.takeResult();
        QCOMPARE(back, plain);
    }

    void shortKeyIsZeroPadded()
    {
        // A 31-byte key acts as the same key with a zero byte appended.
        const QByteArray shortKey = NistKey.left(31);
        QByteArray a;
        QByteArray b;
        QVERIFY(AesCbcHelper(shortKey).encrypt("payload", a, NistIv));
        QVERIFY(AesCbcHelper(shortKey + QByteArray(1, '\0')).encrypt("payload", b, NistIv));
        QCOMPARE(a, b);
        QByteArray c;
        // Key bytes past the 32nd are ignored: this 37-byte key must give the same cipher text as
        // its first 32 bytes.
        QVERIFY(AesCbcHelper(NistKey + "extra").encrypt("payload", c, NistIv));
        QByteArray d;
        QVERIFY(AesCbcHelper(NistKey).encrypt("payload", d, NistIv));
        QCOMPARE(c, d);
    }

    void hexForms()
    {
        AesCbcHelper helper(NistKey);
        // Text outside ASCII shows which encoding is used; the comparison with the raw form below
        // pins it to UTF-8.
        const QString text = QStringLiteral("Grüße – 密码");
        QString hex;
        QVERIFY(helper.encryptToHex(text, hex, NistIv));
        QCOMPARE(hex.size() % 2, 0);
        QCOMPARE(hex, hex.toLower());
        QByteArray raw;
        QVERIFY(helper.encrypt(text.toUtf8(), raw, NistIv));
        QCOMPARE(hex, QString::fromLatin1(raw.toHex()));

        QString spaced;
        // Builds upper-case pairs with a space after each, so "0a1b" becomes "0A 1B "; decryption
        // must accept this form as well.
        for (int i = 0; i < hex.size(); i += 2)
            spaced += hex.mid(i, 2).toUpper() + QLatin1Char(' ');
        for (const QString &form : {hex, hex.toUpper(), spaced}) {
            QString back = QStringLiteral("untouched");
            QVERIFY(helper.decryptFromHex(form, back, NistIv));
            QCOMPARE(back, text);
        }
        QString out = QStringLiteral("untouched");
        // Dropping two hex digits removes one byte, which leaves the last block incomplete.
        QVERIFY(!helper.decryptFromHex(hex.left(hex.size() - 2), out, NistIv));
        QCOMPARE(out, QStringLiteral("untouched"));
    }

    void digestKnownValuesAndReset()
    {
        DigestCalculator digest(EVP_get_digestbyname("SHA256"));
        // FIPS 180-2 examples.
        QCOMPARE(digest.update(QByteArray("abc")).finalBytes().toHex(),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // No update came before this call, so the expected value is the digest of empty input:
        // finalBytes() must have cleared the "abc" state.
        QCOMPARE(digest.finalBytes().toHex(),
                 QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // Text and bytes are mixed in one chain. The result equals that of "abc" only if the
        // string is fed as single-byte characters, not as UTF-16.
        QCOMPARE(digest.update(QStringLiteral("ab")).update(QByteArray("c")).finalBytes().toHex(),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }
};

CORVANE_TEST_MAIN(TestCiphers)
#include "tst_ciphers.moc"
