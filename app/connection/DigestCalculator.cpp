/*
 * Incremental EVP digest that initializes itself: update() and finalBytes() both go through
 * start(), which acts only when no digest is running. Inputs are joined without separators, so
 * "ab" then "c" digests like "abc".
 */
#include "connection/DigestCalculator.h"

#include "connection/BigNum.h"

#include <openssl/bn.h>

#include <vector>

DigestCalculator::DigestCalculator(const EVP_MD *digest)
    : context(EVP_MD_CTX_new())
    , digest(digest)
{
}

DigestCalculator::~DigestCalculator()
{
    EVP_MD_CTX_free(context);
}

void DigestCalculator::start()
{
    if (!started) {
        EVP_DigestInit_ex(context, digest, nullptr);
        started = true;
    }
}

DigestCalculator &DigestCalculator::update(const QByteArray &bytes)
{
    start();
    EVP_DigestUpdate(context, bytes.constData(), static_cast<size_t>(bytes.size()));
    return *this;
}

DigestCalculator &DigestCalculator::update(const QString &text)
{
    return update(text.toUtf8());
}

DigestCalculator &DigestCalculator::update(const BigNum &number)
{
    start();
    const QByteArray bytes = number.toBytes();
    EVP_DigestUpdate(context, bytes.constData(), static_cast<size_t>(bytes.size()));
    return *this;
}

QByteArray DigestCalculator::finalBytes()
{
    // Without any update this gives the digest of empty input.
    start();
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, reinterpret_cast<unsigned char *>(out.data()), &length);
    started = false;
    // The buffer has the largest size EVP allows; SHA-256, for example, keeps 32 bytes of it.
    out.resize(static_cast<int>(length));
    return out;
}

BigNum DigestCalculator::finalBigNum()
{
    // Leading zero bytes of the digest are lost in the number.
    return BigNum::fromBytes(finalBytes());
}
