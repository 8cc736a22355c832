/*
 * Checks HMAC-SHA-256, PBKDF2 and the random byte source of the core library. The HMAC is tested
 * first against published vectors, and the edge cases then use it to predict what a single PBKDF2
 * round must give. PBKDF2 itself is held against published keys and against OpenSSL's own
 * implementation, through a small wrapper that turns a refusal into an empty array. The random
 * source is tested for its lengths and for throwing when its supply fails.
 */
#include "FailingRandom.h"
#include "TestMain.h"

#include "core/KeyDerivation.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace {

// Always asks for 32 bytes, the size of one SHA-256 result. A return value other than 1 becomes an
// empty array, so a refused derivation cannot be taken for a key when the caller compares it.
QByteArray derive(const QByteArray &password, const QByteArray &salt, uint32_t iterations)
{
    QByteArray out(32, '\0');
    if (deriveKey(password, salt, iterations, out) != 1)
        return QByteArray();
    return out;
}

} // namespace

// QtTest runs a slot ending in _data first and then calls the slot of the same name once for each
// row, where QFETCH picks up that row's columns.
class TestKeyDerivation : public QObject
{
    Q_OBJECT
private slots:
    // RFC 4231, test cases 1 to 7.
    void hmacVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("mac");
        QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                           << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                           << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                           << QByteArray("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
        QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                           << QByteArray(50, '\xcd')
                           << QByteArray("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
        // This vector gives only the first 16 bytes of the result, 32 hex digits, where the others
        // give all 64 digits.
        QTest::newRow("5 truncated") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                                     << QByteArray("a3b6167473100ee06e0c796c2955552b");
        // At 131 bytes the key is longer than SHA-256's block of 64 bytes, so HMAC has to hash it
        // first. Shorter keys never reach that branch.
        QTest::newRow("6") << QByteArray(131, '\xaa')
                           << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                           << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
        QTest::newRow("7") << QByteArray(131, '\xaa')
                           << QByteArray("This is a test using a larger than block-size key and a larger than "
                                         "block-size data. The key needs to be hashed before being used by the "
                                         "HMAC algorithm.")
                           << QByteArray("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
    }
    void hmacVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, mac);
        // Cuts the result to the length of the expected value: 32 digits for the truncated case.
        // For the others left(64) is the whole result.
        QCOMPARE(hmacSha256(key, data).toHex().left(mac.size()), mac);
    }

    // RFC 7914, section 11 (first 32 bytes of the 64-byte keys).
    void pbkdf2Vectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        // The column type must match both the 1u style literals in the rows and the type named in
        // QFETCH, as QtTest stops on a mismatch.
        QTest::addColumn<uint>("iterations");
        QTest::addColumn<QByteArray>("key");
        // PBKDF2 builds its output in blocks of one hash length, and the first block does not
        // depend on how many follow. That is why the first 32 bytes of a 64-byte key can be
        // compared with a 32-byte derivation.
        QTest::newRow("c=1") << QByteArray("passwd") << QByteArray("salt") << 1u
                             << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        QTest::newRow("c=80000") << QByteArray("Password") << QByteArray("NaCl") << 80000u
                                 << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
    }
    void pbkdf2Vectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(uint, iterations);
        QFETCH(QByteArray, key);
        QCOMPARE(derive(password, salt, iterations).toHex(), key);
    }

    // Odd lengths and empty inputs against the library's own PBKDF2.
    void pbkdf2MatchesLibrary_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<uint>("iterations");
        QTest::newRow("empty salt") << QByteArray("secret") << QByteArray() << 3u;
        QTest::newRow("empty password") << QByteArray() << QByteArray("salt") << 2u;
        // A password of 200 bytes exceeds the HMAC block, so it is hashed before use.
        QTest::newRow("long password") << QByteArray(200, 'p') << QByteArray(64, 's') << 500u;
        // The password begins with a zero byte, so code that treated it as a C string would see
        // nothing of it.
        QTest::newRow("binary") << QByteArray::fromHex("00ff00") << QByteArray::fromHex("ab") << 15000u;
    }
    void pbkdf2MatchesLibrary()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(uint, iterations);
        QByteArray expected(32, '\0');
        // Lengths are passed beside the pointers, so zero bytes and empty arrays are taken as they
        // are.
        QVERIFY(PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                                  reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(),
                                  static_cast<int>(iterations), EVP_sha256(), 32,
                                  reinterpret_cast<unsigned char *>(expected.data())));
        QCOMPARE(derive(password, salt, iterations).toHex(), expected.toHex());
    }

    void edgeCases()
    {
        QCOMPARE(derive("pw", "salt", 0), QByteArray(32, '\0'));
        // With one iteration PBKDF2 is a single HMAC over the salt followed by the block number,
        // written as four bytes with the highest first: 00000001 for block 1.
        QCOMPARE(derive("pw", "salt", 1), hmacSha256("pw", QByteArray("salt") + QByteArray::fromHex("00000001")));
        QCOMPARE(derive("", "", 1), hmacSha256("", QByteArray::fromHex("00000001")));
        // A too small output buffer is refused rather than overrun.
        QByteArray small(16, 'x');
        // The buffer holds 16 bytes where 32 are needed. The call must return 0 and, as the next
        // check shows, leave the 16 'x' bytes untouched.
        QCOMPARE(deriveKey("pw", "salt", 1, small), 0);
        QCOMPARE(small, QByteArray(16, 'x'));
    }

    void randomBytesLengths()
    {
        QVERIFY(randomBytes(0).isEmpty());
        QCOMPARE(randomBytes(16).size(), 16);
        QCOMPARE(randomBytes(4097).size(), 4097);
        // Two honest draws of 32 bytes practically never agree, so equal results mean a stuck
        // source.
        QVERIFY(randomBytes(32) != randomBytes(32));
    }

    // Key material or a vector of zero bytes must never go out unnoticed.
    void randomFailureIsReported()
    {
        {
            // The failure lasts as long as this object, which is why it has a block of its own.
            FailingRandom failing;
            QVERIFY_EXCEPTION_THROWN(randomBytes(16), std::runtime_error);
            QVERIFY(randomBytes(0).isEmpty()); // nothing asked, nothing to fail
        }
        // Past the block the source must work again, so one failure leaves no lasting state
        // behind.
        QCOMPARE(randomBytes(16).size(), 16);
    }
};

CORVANE_TEST_MAIN(TestKeyDerivation)
#include "tst_keyderivation.moc"
