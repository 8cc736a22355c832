/*
 * Computes the numbers of an SRP login with BigNum arithmetic and SHA-256. The values build on
 * each other: computeA, then computeSrpX and computeU, then computeSrpSessionKey, whose result
 * computeK hashes into the key used by the proofs M1 and M2. Only the credentials and the group
 * constants are kept here, so a caller has to hold the results and pass them in again.
 */
#include "connection/SrpCalculator.h"

#include "connection/DigestCalculator.h"

#include <stdexcept>

namespace {

const char GroupPrime1024[] =
    "eeaf0ab9adb38dd69c33f80afa8fc5e86072618775ff3c0b9ea2314c9c256576"
    "d674df7496ea81d3383b4813d692c6e0e0d5d8e250b98be48e495c1d6089dad1"
    "5dc7d7b46154d6b6ce8ef4ad69b15d4982559b297bcf1885c529f566660e57ec"
    "68edbc3c05726cc02fd4cbf4976eaa9afd5138fe8376435b9fc61d2fc0eb06e3";

} // namespace

SrpCalculator::SrpCalculator(const QString &userName, const QString &password)
    : hash(EVP_get_digestbyname("SHA256"))
    , userName(userName)
    , password(password)
    , N(GroupPrime1024)
    , g(2)
    , k(3)
{
}

BigNum SrpCalculator::computeA(const BigNum &a) const
{
    return BigNum::modExp(g, a, N);
}

// Hashes the salt followed by H(userName:password). The inner digest goes in as raw bytes, not as
// a BigNum, so a leading zero byte in it still counts.
BigNum SrpCalculator::computeSrpX(const BigNum &s) const
{
    if (s.isZero())
        throw std::runtime_error("Salt missing when counting X");
    if (userName.isEmpty())
        throw std::runtime_error("Username missing when counting X");
    if (password.isEmpty())
        throw std::runtime_error("Password missing when counting X");
    DigestCalculator inner(hash);
    const QByteArray identityHash = inner.update(userName).update(QStringLiteral(":")).update(password).finalBytes();
    DigestCalculator outer(hash);
    return outer.update(s).update(identityHash).finalBigNum();
}

BigNum SrpCalculator::computeU(const BigNum &A, const BigNum &B) const
{
    DigestCalculator h(hash);
    return h.update(A).update(B).finalBigNum();
}

// S = (B - k * g^x) ^ (a + u * x) mod N.
BigNum SrpCalculator::computeSrpSessionKey(const BigNum &a, const BigNum &B, const BigNum &x, const BigNum &u) const
{
    const BigNum t1 = BigNum::modExp(g, x, N);
    const BigNum t2 = BigNum::modMul(t1, k, N);
    const BigNum base = BigNum::modSub(B, t2, N);
    // The exponent must not really wrap at N, because powers of g do not repeat with that period.
    // u and x are 256-bit hashes, so u * x has at most 512 bits and stays far below the 1024-bit
    // N; a must stay short as well.
    const BigNum t3 = BigNum::modMul(u, x, N);
    const BigNum e = BigNum::modAdd(a, t3, N);
    return BigNum::modExp(base, e, N);
}

BigNum SrpCalculator::computeK(const BigNum &S) const
{
    DigestCalculator h(hash);
    return h.update(S).finalBigNum();
}

// M1 = H(H(N) xor H(g), H(userName), s, A, B, K). One calculator serves four digests in turn, so
// it has to start a new message after each finalBytes.
BigNum SrpCalculator::computeM1(const BigNum &s, const BigNum &A, const BigNum &B, const BigNum &K) const
{
    DigestCalculator h(hash);
    const QByteArray hashN = h.update(N).finalBytes();
    const QByteArray hashG = h.update(g).finalBytes();
    QByteArray x(hashN.size(), '\0');
    for (int i = 0; i < hashN.size(); ++i)
        x[i] = static_cast<char>(hashN.at(i) ^ hashG.at(i));
    const QByteArray hashI = h.update(userName).finalBytes();
    return h.update(x).update(hashI).update(s).update(A).update(B).update(K).finalBigNum();
}

BigNum SrpCalculator::computeM2(const BigNum &A, const BigNum &M1, const BigNum &K) const
{
    DigestCalculator h(hash);
    return h.update(A).update(M1).update(K).finalBigNum();
}
