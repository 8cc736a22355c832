/*
 * Keeps the values of one login attempt and runs the formulas of SrpCalculator on them.
 * calculatePubA comes first, then setSalt and setB with the service's values, calculateK,
 * calculateM1, and finally setM2 with checkM2. The encrypting methods use K as the key and a piece
 * of A as the IV, so they need calculatePubA and calculateK to have run.
 */
#include "connection/SrpClientSteps.h"

#include "connection/base/AesCbcHelper.h"
#include "core/KeyDerivation.h"

#include <stdexcept>

SrpClientSteps::SrpClientSteps(const QString &userName, const QString &password)
    : identity(userName.toLower())
    , password(password)
    , calculator(userName, password)
{
    // A failed draw does not throw here; the flag makes calculatePubA throw instead.
    privateValueDrawn = randomBigNum(a, 32);
}

QString SrpClientSteps::calculatePubA()
{
    if (!privateValueDrawn)
        throw std::runtime_error("Random private value could not be drawn");
    A = calculator.computeA(a);
    return A.toHex();
}

void SrpClientSteps::setSalt(const QString &text)
{
    s = BigNum(text);
}

void SrpClientSteps::setB(const QString &text)
{
    B = BigNum(text);
}

void SrpClientSteps::setM2(const QString &text)
{
    M2 = BigNum(text);
}

QString SrpClientSteps::saltHex() const
{
    return s.toHex();
}

void SrpClientSteps::calculateK(QByteArray &keyBytes)
{
    if (BigNum::mod(B, calculator.modulus()).isZero())
        throw std::runtime_error("Illegal server value B");
    const BigNum x = calculator.computeSrpX(s);
    const BigNum u = calculator.computeU(A, B);
    if (u.isZero())
        throw std::runtime_error("Illegal scrambling value u");
    const BigNum S = calculator.computeSrpSessionKey(a, B, x, u);
    K = calculator.computeK(S);
    keyBytes = K.toBytes();
}

// Needs K from calculateK. M1 is kept because checkM2 hashes it again.
QString SrpClientSteps::calculateM1()
{
    M1 = calculator.computeM1(s, A, B, K);
    return M1.toHex();
}

bool SrpClientSteps::checkM2() const
{
    // A zero M1 or K is taken as a step not yet done, and then no M2 is accepted.
    if (M1.isZero() || K.isZero())
        return false;
    return M2.equals(calculator.computeM2(A, M1, K));
}

// Takes 32 hex digits of A, which make 16 bytes: start 32 uses digits 32 to 63. When A is too
// short the result is empty, AesCbcHelper refuses it, and the caller gets an empty ciphertext. The
// callers use starts 0, 32 and 64, so their pieces never overlap.
QByteArray SrpClientSteps::ivFromA(int start) const
{
    const QString hex = A.toHex();
    if (hex.size() < start + 32)
        return QByteArray();
    return QByteArray::fromHex(hex.mid(start, 32).toLatin1());
}

QByteArray SrpClientSteps::encryptWithSessionKey(const QByteArray &plain, int ivStart) const
{
    QByteArray encrypted;
    if (!AesCbcHelper(K.toBytes()).encrypt(plain, encrypted, ivFromA(ivStart)))
        return QByteArray();
    return encrypted;
}

QByteArray SrpClientSteps::userKey(int iterations) const
{
    // The cast below would turn -1 into 4294967295 iterations.
    if (iterations < 0)
        return QByteArray();
    QByteArray derived(32, '\0');
    if (deriveKey(password.toUtf8(), s.toBytes(), static_cast<uint32_t>(iterations), derived) == 0)
        return QByteArray();
    return encryptWithSessionKey(derived, 32);
}

QByteArray SrpClientSteps::encryptDeviceName(const QString &name) const
{
    return encryptWithSessionKey(name.toUtf8(), 64);
}

QByteArray SrpClientSteps::encryptTan(const QString &tan) const
{
    return encryptWithSessionKey(tan.toUtf8(), 0);
}

// The HMAC covers the bytes that the hex digits stand for, not the digits themselves.
QString SrpClientSteps::tanProof(const QString &hexText) const
{
    return QString::fromLatin1(hmacSha256(K.toBytes(), QByteArray::fromHex(hexText.toLatin1())).toHex());
}
