#pragma once

// The random source is replaced through the older method table, which the
// library still honours; include this before any other OpenSSL header.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/rand.h>

// Makes the process's cryptographic random source fail while it exists.
class FailingRandom
{
public:
    FailingRandom()
        : previous(RAND_get_rand_method())
    {
        RAND_set_rand_method(&failing);
    }
    ~FailingRandom() { RAND_set_rand_method(previous); }
    FailingRandom(const FailingRandom &) = delete;
    FailingRandom &operator=(const FailingRandom &) = delete;

private:
    static int fail(unsigned char *, int) { return 0; }
    static int status() { return 0; }
    const RAND_METHOD *previous;
    RAND_METHOD failing{nullptr, &fail, nullptr, nullptr, &fail, &status};
};
