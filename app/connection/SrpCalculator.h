#pragma once

#include "connection/BigNum.h"

#include <QString>

#include <openssl/evp.h>

// The SRP-6a group (1024-bit group of RFC 5054), the hash (SHA-256) and the
// formulas as the service speaks them: k = 3, numbers hashed in their
// shortest form, K = H(S).
class SrpCalculator
{
public:
    SrpCalculator(const QString &userName, const QString &password);

    BigNum computeA(const BigNum &a) const;
    BigNum computeSrpX(const BigNum &s) const;
    BigNum computeU(const BigNum &A, const BigNum &B) const;
    BigNum computeSrpSessionKey(const BigNum &a, const BigNum &B, const BigNum &x, const BigNum &u) const;
    BigNum computeK(const BigNum &S) const;
    BigNum computeM1(const BigNum &s, const BigNum &A, const BigNum &B, const BigNum &K) const;
    BigNum computeM2(const BigNum &A, const BigNum &M1, const BigNum &K) const;

    const BigNum &modulus() const { return N; }
    const EVP_MD *digest() const { return hash; }

private:
    const EVP_MD *hash;
    QString userName;
    QString password;
    BigNum N;
    BigNum g;
    BigNum k;
};
