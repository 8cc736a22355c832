#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/bn.h>

// Owning wrapper of one OpenSSL big number; moved, never copied. The modular
// operations throw std::runtime_error with their error text on failure.
class BigNum
{
public:
    BigNum();
    explicit BigNum(unsigned int number);
    // Optional "-", then the longest run of hex digits; no digits gives 0.
    explicit BigNum(const char *hexText);
    explicit BigNum(const QString &hexText);
    ~BigNum();

    BigNum(BigNum &&other) noexcept;
    BigNum &operator=(BigNum &&other) noexcept;
    BigNum(const BigNum &) = delete;
    BigNum &operator=(const BigNum &) = delete;

    // Lower-case hex with an even number of digits; zero gives "".
    QString toHex() const;
    // Shortest big-endian form without sign; zero has no bytes.
    QByteArray toBytes() const;
    static BigNum fromBytes(const QByteArray &bytes);

    bool isZero() const;
    bool equals(const BigNum &other) const;
    const BIGNUM *get() const { return value; }
    BIGNUM *get() { return value; }

    static BigNum modExp(const BigNum &a, const BigNum &p, const BigNum &m);
    static BigNum modMul(const BigNum &a, const BigNum &b, const BigNum &m);
    static BigNum modAdd(const BigNum &a, const BigNum &b, const BigNum &m);
    static BigNum modSub(const BigNum &a, const BigNum &b, const BigNum &m);
    // a mod m, in the range 0 to m - 1.
    static BigNum mod(const BigNum &a, const BigNum &m);

private:
    BIGNUM *value;
};

// Fills number with length random bytes read as an unsigned big-endian value.
// True when the generator succeeded and the number is not zero.
bool randomBigNum(BigNum &number, int length);
