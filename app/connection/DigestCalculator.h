#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

class BigNum;

// Feeds bytes, texts and big numbers into one EVP digest. A final resets the
// calculator, so the next update starts a new digest in the same object.
class DigestCalculator
{
public:
    explicit DigestCalculator(const EVP_MD *digest);
    virtual ~DigestCalculator();

    DigestCalculator(const DigestCalculator &) = delete;
    DigestCalculator &operator=(const DigestCalculator &) = delete;

    DigestCalculator &update(const QByteArray &bytes);
    DigestCalculator &update(const QString &text);
    // Feeds the shortest big-endian form of the number; zero feeds nothing.
    DigestCalculator &update(const BigNum &number);

    QByteArray finalBytes();
    BigNum finalBigNum();

private:
    void start();

    EVP_MD_CTX *context;
    const EVP_MD *digest;
    bool started = false;
};
