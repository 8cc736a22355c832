/*
 * Wraps OpenSSL's BIGNUM arithmetic so that each result is a new BigNum and each failed modular
 * operation an exception. The modular functions pass a lambda to compute(), which supplies the
 * shared context and a fresh result, clears the error queue, runs the lambda and lets check()
 * judge the outcome. A moved-from number holds null: the conversions and comparisons accept that,
 * but the modular operations need operands that hold a value.
 */
#include "connection/BigNum.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Throws when the operation failed or left an error in the queue. The queue
// is cleared before each operation, so a stale error of another user of the
// library is not blamed on it.
void check(bool ok, const char *what)
{
    // This takes the oldest queued error, so an operation that reported success still counts as
    // failed if it queued one.
    const unsigned long error = ERR_get_error();
    if (ok && error == 0)
        return;
    // The library may fail without queueing a reason.
    char text[120] = "operation failed";
    if (error)
        ERR_error_string_n(error, text, sizeof text);
    ERR_clear_error();
    throw std::runtime_error(std::string(what) + ' ' + text);
}

struct CtxDeleter
{
    void operator()(BN_CTX *ctx) const { BN_CTX_free(ctx); }
};

// One context for the whole process; the arithmetic runs on the GUI thread.
BN_CTX *sharedContext()
{
    // Built at the first call; if the allocation throws, the static stays uninitialized and the
    // next call tries again. A BN_CTX must not be used by two threads at once, so this holds for
    // every modular operation too.
    static const std::unique_ptr<BN_CTX, CtxDeleter> context([] {
        ERR_clear_error();
        BN_CTX *ctx = BN_CTX_new();
        check(ctx != nullptr, "BN Context allocation");
        return ctx;
    }());
    return context.get();
}

BIGNUM *newZero()
{
    ERR_clear_error();
    BIGNUM *bn = BN_new();
    check(bn != nullptr, "BN value allocation");
    BN_zero(bn);
    return bn;
}

// Runs one operation into a new number; throws with what and the library's
// reason when it fails.
template <typename Operation>
BigNum compute(const char *what, Operation operation)
{
    BN_CTX *ctx = sharedContext();
    BigNum r;
    // Cleared after the context and result exist, so that only the operation's own errors reach
    // check(). If that throws, r frees its number.
    ERR_clear_error();
    check(operation(r.get(), ctx) == 1, what);
    return r;
}

} // namespace

BigNum::BigNum()
    : value(newZero())
{
}

BigNum::BigNum(unsigned int number)
    : value(newZero())
{
    BN_set_word(value, number);
}

BigNum::BigNum(const char *hexText)
    : value(newZero())
{
    if (hexText && *hexText)
        BN_hex2bn(&value, hexText); // leaves 0 when there are no digits
    ERR_clear_error();
}

BigNum::BigNum(const QString &hexText)
    : BigNum(hexText.toUtf8().constData())
{
}

BigNum::~BigNum()
{
    // BN_free() accepts the null left by a move.
    BN_free(value);
}

BigNum::BigNum(BigNum &&other) noexcept
    : value(other.value)
{
    other.value = nullptr;
}

BigNum &BigNum::operator=(BigNum &&other) noexcept
{
    if (this != &other) {
        BN_free(value);
        value = other.value;
        other.value = nullptr;
    }
    return *this;
}

QString BigNum::toHex() const
{
    if (!value)
        return QString();
    char *hex = BN_bn2hex(value);
    if (!hex)
        return QString();
    QString text = QString::fromLatin1(hex).toLower();
    OPENSSL_free(hex);
    // Zero comes from the library as "0" and becomes "", while 10 comes as "0A" and stays "0a". A
    // negative number starts with "-" and is not shortened.
    if (text.size() % 2 == 1 && text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    return text;
}

QByteArray BigNum::toBytes() const
{
    if (!value)
        return QByteArray();
    // The length follows the value: 255 takes one byte, 256 takes two.
    QByteArray bytes(BN_num_bytes(value), '\0');
    if (!bytes.isEmpty())
        BN_bn2bin(value, reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

BigNum BigNum::fromBytes(const QByteArray &bytes)
{
    BigNum number;
    // Leading zero bytes are not kept: 00 01 reads as 1, and toBytes() then returns the single
    // byte 01. A caller that needs a fixed width has to pad.
    if (!bytes.isEmpty())
        BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), number.value);
    return number;
}

bool BigNum::isZero() const
{
    return !value || BN_is_zero(value);
}

bool BigNum::equals(const BigNum &other) const
{
    // A moved-from number equals only another moved-from one, not zero, although isZero() is true
    // for both.
    if (!value || !other.value)
        return value == other.value;
    return BN_cmp(value, other.value) == 0;
}

BigNum BigNum::modExp(const BigNum &a, const BigNum &p, const BigNum &m)
{
    return compute("Modular exponentiation", [&](BIGNUM *r, BN_CTX *ctx) {
        return BN_mod_exp(r, a.get(), p.get(), m.get(), ctx);
    });
}

BigNum BigNum::modMul(const BigNum &a, const BigNum &b, const BigNum &m)
{
    return compute("Modular multiplication", [&](BIGNUM *r, BN_CTX *ctx) {
        return BN_mod_mul(r, a.get(), b.get(), m.get(), ctx);
    });
}

BigNum BigNum::modAdd(const BigNum &a, const BigNum &b, const BigNum &m)
{
    return compute("Modular addition", [&](BIGNUM *r, BN_CTX *ctx) {
        return BN_mod_add(r, a.get(), b.get(), m.get(), ctx);
    });
}

BigNum BigNum::modSub(const BigNum &a, const BigNum &b, const BigNum &m)
{
    return compute("Modular substraction", [&](BIGNUM *r, BN_CTX *ctx) {
        // The result is never negative for a positive m: 3 - 5 mod 7 gives 5.
        return BN_mod_sub(r, a.get(), b.get(), m.get(), ctx);
    });
}

BigNum BigNum::mod(const BigNum &a, const BigNum &m)
{
    return compute("Modular reduction", [&](BIGNUM *r, BN_CTX *ctx) {
        // BN_nnmod() corrects the sign that a plain remainder would keep: -3 mod 7 gives 4, not
        // -3. A zero modulus fails and so throws.
        return BN_nnmod(r, a.get(), m.get(), ctx);
    });
}

bool randomBigNum(BigNum &number, int length)
{
    if (length <= 0)
        return false;
    QByteArray buffer(length, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(buffer.data()), length) != 1) {
        ERR_clear_error();
        return false;
    }
    // On the earlier returns number is untouched; here it is replaced even if the bytes are all
    // zero and the result is false.
    number = BigNum::fromBytes(buffer);
    return !number.isZero();
}
