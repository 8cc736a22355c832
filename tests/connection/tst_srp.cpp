/*
 * Checks the client's SRP-6a login against a second implementation of the service's side, written
 * here directly on the OpenSSL number, hash and cipher functions. A login passes A, salt, B, M1
 * and M2 between the two in a fixed order, since the steps use values that earlier ones stored;
 * runLogin() holds that order. The values of the last login step are then decrypted with vectors
 * cut from the text of A. Further tests cover number conversions, library errors, unacceptable
 * inputs and a replaced random generator, which is process-wide and therefore confined to small
 * scopes.
 */
#define OPENSSL_SUPPRESS_DEPRECATED // the library's built-in SRP groups serve as reference

#include "FailingRandom.h"
#include "TestMain.h"

#include "connection/BigNum.h"
#include "connection/SrpCalculator.h"
#include "connection/SrpClientSteps.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/srp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

struct BnFree
{
    void operator()(BIGNUM *b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree
{
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};

// BN_hex2bn allocates the number because b starts as null. Empty text leaves it null, so the
// result is an empty pointer, which checkM1() tests for.
Bn bnFromHex(const QByteArray &hex)
{
    BIGNUM *b = nullptr;
    BN_hex2bn(&b, hex.constData());
    return Bn(b);
}

// Reads the bytes as a big-endian number. Leading zero bytes carry no value and are gone when
// bytesOf() turns it back: 00 ab becomes ab.
Bn bnFromBytes(const QByteArray &bytes)
{
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), nullptr));
}

QByteArray bytesOf(const BIGNUM *b)
{
    QByteArray out(BN_num_bytes(b), '\0');
    BN_bn2bin(b, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

// Gives the full 32 bytes, zero bytes at the front included; callers that need the shortest form
// pass it through bnFromBytes() and bytesOf().
QByteArray sha256(const QByteArray &data)
{
    QByteArray out(32, '\0');
    unsigned int len = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), reinterpret_cast<unsigned char *>(out.data()),
               &len, EVP_sha256(), nullptr);
    return out;
}

QByteArray hexOf(const BIGNUM *b)
{
    char *h = BN_bn2hex(b);
    QByteArray out(h);
    OPENSSL_free(h);
    return out;
}

// The service's side of SRP-6a, written straight against the library: its own
// verifier, B, S, check of M1 and M2. k = 3, shortest forms, K = H(S).
class ReferenceServer
{
public:
    // Derives x = H(salt | H(user:password)) and the verifier v = g^x mod N, then draws b and
    // computes B. The user name is hashed as given, without lower-casing.
    ReferenceServer(const QString &user, const QString &password, const QByteArray &salt)
        : ctx(BN_CTX_new())
        , identity(user.toUtf8())
        , salt(salt)
    {
        const SRP_gN *group = SRP_get_default_gN("1024");
        N.reset(BN_dup(group->N));
        g.reset(BN_dup(group->g));
        const QByteArray x = sha256(shortSalt() + sha256(identity + ':' + password.toUtf8()));
        v.reset(BN_new());
        BN_mod_exp(v.get(), g.get(), bnFromBytes(x).get(), N.get(), ctx.get());
        b.reset(BN_new());
        BN_rand(b.get(), 256, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
        // B = 3v + g^b mod N
        Bn gb(BN_new());
        BN_mod_exp(gb.get(), g.get(), b.get(), N.get(), ctx.get());
        Bn kv(BN_new());
        BN_mul_word(v.get(), 1); // keep v
        // Multiplied by k on a copy, as receiveA() still needs the plain v. The product may exceed
        // N; BN_mod_add reduces it.
        BN_copy(kv.get(), v.get());
        BN_mul_word(kv.get(), 3);
        B.reset(BN_new());
        BN_mod_add(B.get(), kv.get(), gb.get(), N.get(), ctx.get());
    }

    QByteArray shortSalt() const { return bytesOf(bnFromBytes(salt).get()); }
    // Sent with its leading zeros, so the client has to shorten it itself: 00ab goes out as "00ab"
    // but is hashed as the one byte ab.
    QString saltHex() const { return QString::fromLatin1(salt.toHex()); }
    QString bHex() const { return QString::fromLatin1(hexOf(B.get())); }

    // Computes u = H(A | B) and, by way of S, the key K. checkM1(), m2Hex() and aHex() read what
    // this stores and need it to have run.
    void receiveA(const QString &aHex)
    {
        A = bnFromHex(aHex.toLatin1());
        const QByteArray u = sha256(bytesOf(A.get()) + bytesOf(B.get()));
        // S = (A * v^u)^b mod N
        Bn vu(BN_new());
        BN_mod_exp(vu.get(), v.get(), bnFromBytes(u).get(), N.get(), ctx.get());
        Bn base(BN_new());
        BN_mod_mul(base.get(), A.get(), vu.get(), N.get(), ctx.get());
        Bn S(BN_new());
        BN_mod_exp(S.get(), base.get(), b.get(), N.get(), ctx.get());
        // The round trip through a number drops zero bytes at the top, so K can be shorter than 32
        // bytes; shortSessionKeyIsPaddedForTheCipher() looks for that case.
        K = bytesOf(bnFromBytes(sha256(bytesOf(S.get()))).get());
    }

    // The proof the client must send; empty when it does not match.
    bool checkM1(const QString &m1Hex)
    {
        // M1 = H((H(N) xor H(g)) | H(user) | salt | A | B | K), with the numbers in their shortest
        // form.
        const QByteArray hn = sha256(bytesOf(N.get()));
        const QByteArray hg = sha256(bytesOf(g.get()));
        QByteArray x(32, '\0');
        for (int i = 0; i < 32; ++i)
            x[i] = static_cast<char>(hn[i] ^ hg[i]);
        const QByteArray m1 = sha256(x + sha256(identity) + shortSalt() + bytesOf(A.get()) + bytesOf(B.get()) + K);
        // The server's own proof is kept even when the client's differs, because m2Hex() hashes
        // it.
        M1 = bytesOf(bnFromBytes(m1).get());
        // Numbers are compared, so letter case and leading zeros of the client's text do not
        // matter. The null test comes first, as an empty proof yields no number.
        return bnFromHex(m1Hex.toLatin1()) && BN_cmp(bnFromHex(m1Hex.toLatin1()).get(), bnFromBytes(M1).get()) == 0;
    }

    QString m2Hex() const
    {
        const QByteArray m2 = sha256(bytesOf(A.get()) + M1 + K);
        return QString::fromLatin1(m2.toHex());
    }

    QByteArray sessionKey() const { return K; }
    QByteArray aHex() const { return hexOf(A.get()).toLower(); }

private:
    std::unique_ptr<BN_CTX, CtxFree> ctx;
    QByteArray identity;
    QByteArray salt;
    Bn N, g, v, b, B, A;
    QByteArray K, M1;
};

// Needs a 32-byte key and a 16-byte vector, since the cipher reads those lengths whatever the
// arrays hold. Bad padding gives a marker text, which makes the caller's comparison fail.
QByteArray aesDecrypt(const QByteArray &key32, const QByteArray &iv, const QByteArray &data)
{
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(c, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key32.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    QByteArray out(data.size() + 32, '\0');
    int n1 = 0;
    int n2 = 0;
    EVP_DecryptUpdate(c, reinterpret_cast<unsigned char *>(out.data()), &n1,
                      reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    // The last block is held back until here, where its padding is checked and removed; n1 + n2 is
    // the plaintext length.
    const bool ok = EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char *>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(c);
    return ok ? out.left(n1 + n2) : QByteArray("<bad padding>");
}

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), password.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
                      salt.size(), iterations, EVP_sha256(), 32, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QByteArray hmac(const QByteArray &key, const QByteArray &data)
{
    QByteArray out(32, '\0');
    size_t len = 0;
    EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), static_cast<size_t>(key.size()),
              reinterpret_cast<const unsigned char *>(data.constData()), static_cast<size_t>(data.size()),
              reinterpret_cast<unsigned char *>(out.data()), out.size(), &len);
    return out;
}

struct Login
{
    QByteArray clientKey;
    bool m1Accepted = false;
    bool m2Accepted = false;
};

// The order is binding: the server needs A before it can form K, the client needs salt and B for
// its own K, and m2Hex() uses the M1 that checkM1() stored.
Login runLogin(SrpClientSteps &client, ReferenceServer &server)
{
    Login result;
    server.receiveA(client.calculatePubA());
    client.setSalt(server.saltHex());
    client.setB(server.bHex());
    client.calculateK(result.clientKey);
    result.m1Accepted = server.checkM1(client.calculateM1());
    client.setM2(server.m2Hex());
    result.m2Accepted = client.checkM2();
    return result;
}

// Makes the library's random generator hand out one fixed big-endian number.
class FixedRandom
{
public:
    explicit FixedRandom(const QByteArray &value)
        : previous(RAND_get_rand_method())
    {
        // Static, because the library's callbacks get no object pointer; hence one instance at a
        // time. The old method was saved in the initialiser list, before the replacement below.
        number = value;
        RAND_set_rand_method(&fixed);
    }
    ~FixedRandom() { RAND_set_rand_method(previous); }

private:
    static int bytes(unsigned char *buf, int num)
    {
        // The number is right-aligned in the buffer: the byte 05 for a 32-byte request becomes 31
        // zeros and 05, which reads as 5. A request shorter than the number gets its lowest bytes.
        std::fill(buf, buf + num, 0);
        const int n = std::min(num, number.size());
        std::copy(number.constEnd() - n, number.constEnd(), buf + num - n);
        return 1;
    }
    static int status() { return 1; }
    static inline QByteArray number;
    const RAND_METHOD *previous;
    // The slots are seed, bytes, cleanup, add, pseudo-random bytes and status; both byte slots use
    // the same function, so either way of drawing gives the fixed number.
    RAND_METHOD fixed{nullptr, &bytes, nullptr, nullptr, &bytes, &status};
};

} // namespace

class TestSrp : public QObject
{
    Q_OBJECT
private slots:
    void groupIsThe1024BitGroup()
    {
        SrpCalculator calc(QStringLiteral("u"), QStringLiteral("p"));
        const SRP_gN *group = SRP_get_default_gN("1024");
        QVERIFY(group);
        QCOMPARE(calc.modulus().toHex().toLatin1(), hexOf(group->N).toLower());
        // g^1 mod N is g itself, so this reveals the generator: 2.
        QCOMPARE(calc.computeA(BigNum(1)).toHex(), QStringLiteral("02"));
        // A safe prime.
        std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
        Bn q(BN_dup(group->N));
        // N is odd, so the shift drops the 1 and leaves (N - 1) / 2, which must be prime as well.
        BN_rshift1(q.get(), q.get());
        QCOMPARE(BN_check_prime(group->N, ctx.get(), nullptr), 1);
        QCOMPARE(BN_check_prime(q.get(), ctx.get(), nullptr), 1);
    }

    void publicValueMatchesRfcVector()
    {
        // RFC 5054, appendix B: A = g^a mod N does not depend on the hash.
        SrpCalculator calc(QStringLiteral("alice"), QStringLiteral("password123"));
        const BigNum a("60975527035CF2AD1989806F0407210BC81EDC04E2762A56AFD529DDDA2D4393");
        QCOMPARE(calc.computeA(a).toHex(),
                 QStringLiteral("61d5e490f6f1b79547b0704c436f523dd0e560f0c64115bb72557ec44352e890"
                                "3211c04692272d8b2d1a5358a2cf1b6e0bfcf99f921530ec8e39356179eae45e"
                                "42ba92aeaced825171e1e8b9af6d9c03e1327f44be087ef06530e69f66615261"
                                "eef54073ca11cf5858f0edfdfe15efeab349ef5d76988a3672fac47b0769447b"));
    }

    void textForms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("hex");
        // Two digits per byte, lower case, and zero as empty text; parsing ends at the first
        // character that is not a hex digit.
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("one") << "1" << "01";
        QTest::newRow("255 upper") << "FF" << "ff";
        QTest::newRow("255 lower") << "ff" << "ff";
        QTest::newRow("255 leading zero") << "00ff" << "ff";
        QTest::newRow("256") << "100" << "0100";
        QTest::newRow("minus one") << "-1" << "-01";
        QTest::newRow("stops at non-hex") << "12zz" << "12";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no digits") << "zz" << "";
    }
    void textForms()
    {
        QFETCH(QString, input);
        QFETCH(QString, hex);
        QCOMPARE(BigNum(input).toHex(), hex);
        QCOMPARE(BigNum(input.toUtf8().constData()).toHex(), hex);
    }

    void byteForm()
    {
        QVERIFY(BigNum().toBytes().isEmpty());
        QCOMPARE(BigNum(255).toBytes(), QByteArray("\xff"));
        QCOMPARE(BigNum(QStringLiteral("00ab")).toBytes(), QByteArray("\xab"));
        QCOMPARE(BigNum::fromBytes(QByteArray::fromHex("000102")).toHex(), QStringLiteral("0102"));
    }

    void modularOperationsReportLibraryErrors()
    {
        const BigNum zero;
        struct Case { const char *text; BigNum (*op)(const BigNum &, const BigNum &, const BigNum &); };
        const Case cases[] = {{"Modular exponentiation ", &BigNum::modExp},
                              {"Modular multiplication ", &BigNum::modMul},
                              {"Modular addition ", &BigNum::modAdd},
                              {"Modular substraction ", &BigNum::modSub}};
        for (const Case &c : cases) {
            try {
                c.op(BigNum(5), BigNum(3), zero);
                QFAIL(c.text);
            } catch (const std::runtime_error &e) {
                QVERIFY2(QByteArray(e.what()).startsWith(c.text), e.what());
                // Longer than the prefix means that the library's own error text follows it.
                QVERIFY2(QByteArray(e.what()).size() > int(strlen(c.text)), e.what());
            }
        }
        // 3 - 5 = -2, and the result must be brought into the range 0 to 6: 5.
        QCOMPARE(BigNum::modSub(BigNum(3), BigNum(5), BigNum(7)).toHex(), QStringLiteral("05"));
    }

    void loginAgainstReferenceServer_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::newRow("plain") << "alice" << "password123" << QByteArray::fromHex("be287b78828ebe950eae3c139261d6df");
        QTest::newRow("unicode password") << "bob@example.org" << QStringLiteral("pässwört ✓")
                                          << QByteArray::fromHex("0102030405060708");
        QTest::newRow("salt with leading zero byte") << "carol" << "secret" << QByteArray::fromHex("00ab");
    }
    void loginAgainstReferenceServer()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, salt);
        ReferenceServer server(user, password, salt);
        SrpClientSteps client(user, password);
        const Login login = runLogin(client, server);
        QCOMPARE(login.clientKey.toHex(), server.sessionKey().toHex());
        QVERIFY(login.m1Accepted);
        QVERIFY(login.m2Accepted);
        QCOMPARE(client.saltHex(), QString::fromLatin1(server.shortSalt().toHex()));
        QCOMPARE(client.identityName(), user.toLower());

        // Values of the last step, decrypted as the service would.
        const QByteArray key = login.clientKey;
        // The text of A supplies the cipher vectors, 32 hex digits or 16 bytes each: digits 0 to
        // 31 for the TAN proof, 32 to 63 for the user key, 64 to 95 for the device name.
        const QByteArray aHex = server.aHex();
        const QByteArray userKey = client.userKey(500);
        // The 32-byte PBKDF2 result fills two blocks exactly, so padding adds a whole third one:
        // 48.
        QCOMPARE(userKey.size(), 48);
        QCOMPARE(aesDecrypt(key, QByteArray::fromHex(aHex.mid(32, 32)), userKey).toHex(),
                 pbkdf2(password.toUtf8(), server.shortSalt(), 500).toHex());
        QCOMPARE(aesDecrypt(key, QByteArray::fromHex(aHex.mid(64, 32)), client.encryptDeviceName(QStringLiteral("Laptop äö"))),
                 QStringLiteral("Laptop äö").toUtf8());
        // The TAN is passed as the hex of its characters, and the HMAC covers the decoded bytes,
        // here "123456".
        const QString proof = client.tanProof(QString::fromLatin1(QByteArray("123456").toHex().toUpper()));
        QCOMPARE(proof.toLatin1(), hmac(key, "123456").toHex());
        QCOMPARE(aesDecrypt(key, QByteArray::fromHex(aHex.left(32)), client.encryptTan(proof)), proof.toUtf8());
    }

    void wrongPasswordIsRejectedByTheServer()
    {
        ReferenceServer server(QStringLiteral("alice"), QStringLiteral("right"), "salty");
        SrpClientSteps client(QStringLiteral("alice"), QStringLiteral("wrong"));
        const Login login = runLogin(client, server);
        QVERIFY(login.clientKey != server.sessionKey());
        QVERIFY(!login.m1Accepted);
        // The server builds M2 from its own K, so the client must refuse it too.
        QVERIFY(!login.m2Accepted);
    }

    void wrongServerProofIsRejected_data()
    {
        QTest::addColumn<int>("tamper");
        QTest::newRow("never set") << 0;
        QTest::newRow("off by one") << 1;
        QTest::newRow("proof of another key") << 2;
    }
    void wrongServerProofIsRejected()
    {
        QFETCH(int, tamper);
        ReferenceServer server(QStringLiteral("dave"), QStringLiteral("pw"), "salt");
        SrpClientSteps client(QStringLiteral("dave"), QStringLiteral("pw"));
        server.receiveA(client.calculatePubA());
        client.setSalt(server.saltHex());
        client.setB(server.bHex());
        QByteArray key;
        client.calculateK(key);
        QVERIFY(server.checkM1(client.calculateM1()));
        const QString good = server.m2Hex();
        if (tamper == 1) {
            Bn m2 = bnFromHex(good.toLatin1());
            BN_add_word(m2.get(), 1);
            client.setM2(QString::fromLatin1(hexOf(m2.get())));
        } else if (tamper == 2) {
            client.setM2(QString::fromLatin1(sha256(server.aHex() + "other").toHex()));
        }
        QVERIFY(!client.checkM2());
        // The right proof afterwards shows that the proof was the sole obstacle and that a failed
        // check leaves the client usable.
        client.setM2(good);
        QVERIFY(client.checkM2());
    }

    void shortSessionKeyIsPaddedForTheCipher()
    {
        // About one login in 256 has a K whose top byte is 0.
        for (int attempt = 0; attempt < 5000; ++attempt) {
            ReferenceServer server(QStringLiteral("erin"), QStringLiteral("pw"), "salt");
            SrpClientSteps client(QStringLiteral("erin"), QStringLiteral("pw"));
            const Login login = runLogin(client, server);
            QVERIFY(login.m1Accepted && login.m2Accepted);
            // With a chance of 1 in 256 per login, 5000 logins miss a short key with a probability
            // of about 3 in a billion.
            if (login.clientKey.size() == 32)
                continue;
            // One in 65536 keys loses two top bytes, so the short length varies.
            QVERIFY(login.clientKey.size() < 32);
            QCOMPARE(login.clientKey, server.sessionKey());
            // The zeros go behind the key, not in front where the lost bytes were. For HMAC this
            // changes nothing, as it fills short keys with zeros itself; for the cipher it decides
            // the key.
            const QByteArray key32 = login.clientKey + QByteArray(32 - login.clientKey.size(), '\0');
            const QByteArray aHex = server.aHex();
            QCOMPARE(aesDecrypt(key32, QByteArray::fromHex(aHex.mid(32, 32)), client.userKey(500)).toHex(),
                     pbkdf2("pw", "salt", 500).toHex());
            QCOMPARE(client.tanProof(QStringLiteral("41")).toLatin1(), hmac(key32, "A").toHex());
            return;
        }
        QFAIL("no short session key in 5000 logins");
    }

    void illegalServerValueAborts_data()
    {
        QTest::addColumn<QString>("b");
        const QString n = SrpCalculator(QStringLiteral("u"), QStringLiteral("p")).modulus().toHex();
        Bn twoN = bnFromHex(n.toLatin1());
        // 0, N and 2N are all 0 mod N, which SRP-6a requires the client to refuse; a test for B ==
        // 0 alone would let the last two pass.
        BN_lshift1(twoN.get(), twoN.get());
        QTest::newRow("zero") << "0";
        QTest::newRow("N") << n;
        QTest::newRow("2N") << QString::fromLatin1(hexOf(twoN.get()));
    }
    void illegalServerValueAborts()
    {
        QFETCH(QString, b);
        SrpClientSteps client(QStringLiteral("frank"), QStringLiteral("pw"));
        client.calculatePubA();
        client.setSalt(QStringLiteral("abcd"));
        client.setB(b);
        // A recognisable value shows that calculateK() does not write its output before it throws.
        QByteArray key = "untouched";
        QVERIFY_EXCEPTION_THROWN(client.calculateK(key), std::runtime_error);
        QCOMPARE(key, QByteArray("untouched"));
    }

    void missingInputsThrowBeforeHashing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("message");
        QTest::newRow("salt") << "u" << "p" << "" << "Salt missing when counting X";
        QTest::newRow("user") << "" << "p" << "ab" << "Username missing when counting X";
        QTest::newRow("password") << "u" << "" << "ab" << "Password missing when counting X";
    }
    void missingInputsThrowBeforeHashing()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, salt);
        QFETCH(QString, message);
        SrpClientSteps client(user, password);
        client.calculatePubA();
        client.setSalt(salt);
        client.setB(QStringLiteral("1234"));
        QByteArray key;
        try {
            client.calculateK(key);
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void failedRandomPrivateValueAbortsTheLogin()
    {
        // Declared outside the block because the failure happens at construction, while the random
        // generator is broken, but must surface in calculatePubA() after it.
        std::unique_ptr<SrpClientSteps> client;
        {
            FailingRandom failing;
            client = std::make_unique<SrpClientSteps>(QStringLiteral("u"), QStringLiteral("p"));
            BigNum number(7);
            QVERIFY(!randomBigNum(number, 32));
        }
        QVERIFY_EXCEPTION_THROWN(client->calculatePubA(), std::runtime_error);
    }

    // The vectors of the last step are cut from the text of A; a short A
    // leaves the values whose vector cannot be cut empty.
    void shortPublicValueLeavesLastStepValuesEmpty_data()
    {
        QTest::addColumn<int>("exponent"); // the private value a, so A = 2^a
        QTest::addColumn<int>("hexDigits");
        QTest::addColumn<bool>("tan");
        QTest::addColumn<bool>("userKey");
        QTest::addColumn<bool>("deviceName");
        // An exponent e gives e + 1 bits, and N with 1024 bits is too large to reduce them: 2^200
        // has 201 bits, thus 26 bytes or 52 digits. That covers the TAN vector, which ends at
        // digit 32, but not the user key's, ending at 64, or the device name's, ending at 96.
        QTest::newRow("1 byte") << 5 << 2 << false << false << false;
        QTest::newRow("26 bytes") << 200 << 52 << true << false << false;
        QTest::newRow("40 bytes") << 317 << 80 << true << true << false;
        QTest::newRow("48 bytes") << 383 << 96 << true << true << true;
    }
    void shortPublicValueLeavesLastStepValuesEmpty()
    {
        QFETCH(int, exponent);
        QFETCH(int, hexDigits);
        QFETCH(bool, tan);
        QFETCH(bool, userKey);
        QFETCH(bool, deviceName);
        std::unique_ptr<SrpClientSteps> client;
        {
            // In force just while the client is built, which is when it draws its private value.
            // 383 arrives as the bytes 01 7f, which FixedRandom puts at the low end.
            FixedRandom fixed(BigNum(static_cast<unsigned int>(exponent)).toBytes());
            client = std::make_unique<SrpClientSteps>(QStringLiteral("gina"), QStringLiteral("pw"));
        }
        QCOMPARE(client->calculatePubA().size(), hexDigits);
        client->setSalt(QStringLiteral("abcd"));
        client->setB(QStringLiteral("07"));
        QByteArray key;
        client->calculateK(key);
        QCOMPARE(!client->encryptTan(QStringLiteral("proof")).isEmpty(), tan);
        QCOMPARE(!client->userKey(1).isEmpty(), userKey);
        QCOMPARE(!client->encryptDeviceName(QStringLiteral("Laptop")).isEmpty(), deviceName);
    }

    void eachLoginDrawsANewPrivateValue()
    {
        SrpClientSteps one(QStringLiteral("u"), QStringLiteral("p"));
        SrpClientSteps two(QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(one.calculatePubA() != two.calculatePubA());
    }
};

CORVANE_TEST_MAIN(TestSrp)
#include "tst_srp.moc"
