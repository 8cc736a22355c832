/*
 * Builds passwords from single random bytes: a byte becomes an unbiased index, the index picks a
 * character, and the two generators string characters together, one from a pool of chosen classes,
 * the other from consonant-vowel syllables with a digit pair. A source that fails throws from deep
 * inside; both generators catch that and return an empty string, never a shorter password.
 */
#include "passwords/PasswordGenerator.h"

#include "core/KeyDerivation.h"

#include <QtDebug>

#include <exception>
#include <stdexcept>

namespace {

const QString LowerCase = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString UpperCase = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString Special = QStringLiteral("\\!@#$%&*()=+{}[]><.,:;/-");
const QString Digits = QStringLiteral("1234567890");

} // namespace

PasswordGenerator::PasswordGenerator(ByteSource byteSource)
    : source(byteSource ? std::move(byteSource) : ByteSource([](int n) { return randomBytes(n); }))
    , digitCount(2)
    , memorizableLength(12)
    , consonants(QStringLiteral("bcdfghklmnpqrstvwxz"))
    , vowels(QStringLiteral("aeijouy"))
    , digits(Digits)
    , excluded({"bj", "cj", "cy", "dj", "dy", "fj", "fy", "gj", "gy", "hj", "hy", "ka", "kj", "ko",
                "ku", "ky", "lj", "lu", "mj", "nj", "ny", "pj", "py", "qa", "qe", "qi", "qj", "qo",
                "qy", "rj", "ry", "sj", "sy", "tj", "ty", "vj", "vu", "vy", "wj", "wu", "wy", "xa",
                "xe", "xi", "xj", "xo", "xu", "xy", "za", "ze", "zi", "zj", "zo", "zu", "zy"})
{
}

int PasswordGenerator::uniform(int n) const
{
    // For n = 10 the limit is 250: bytes 250 to 255 are redrawn, as keeping them would make 0 to 5
    // likelier. n must be 1 to 256; zero would divide by zero, and a larger n makes the limit 0,
    // so the loop would never end.
    const int limit = 256 - 256 % n;
    for (;;) {
        const QByteArray drawn = source(1);
        if (drawn.size() != 1)
            throw std::runtime_error("random source gave no byte");
        const int value = static_cast<unsigned char>(drawn.at(0));
        if (value < limit)
            return value % n;
    }
}

QChar PasswordGenerator::pick(const QString &characters) const
{
    return characters.at(uniform(characters.size()));
}

QString PasswordGenerator::buildCharacterPool(bool upperCase, bool special, bool withDigits) const
{
    // Lower case is in unconditionally, so the pool is never empty; with every class it has 86
    // characters, within what uniform can serve.
    QString pool = LowerCase;
    if (upperCase)
        pool += UpperCase;
    if (special)
        pool += Special;
    if (withDigits)
        pool += Digits;
    return pool;
}

QString PasswordGenerator::generateRandomPassword(int length, bool upperCase, bool special, bool withDigits) const
{
    const QString pool = buildCharacterPool(upperCase, special, withDigits);
    QString password;
    try {
        for (int i = 0; i < length; ++i)
            password += pick(pool);
    } catch (const std::exception &e) {
        password.fill(QLatin1Char(' '));
        qWarning("PasswordGenerator: no password, the random source failed: %s", e.what());
        return QString();
    }
    return password;
}

QString PasswordGenerator::makeSyllable() const
{
    for (;;) {
        // A rejected pair is redrawn whole, not just its vowel.
        const QString syllable = QString(pick(consonants)) + pick(vowels);
        if (!excluded.contains(syllable))
            return syllable;
    }
}

QString PasswordGenerator::generateMemorizablePassword() const
{
    QString password;
    try {
        // (12 - 2) / 2 gives five syllables, ten letters; the fixed positions below rely on that
        // length.
        const int syllables = (memorizableLength - digitCount) / 2;
        for (int i = 0; i < syllables; ++i)
            password += makeSyllable();
        // With syllables "babebibobu" and digits 4 and 7 the three layouts are "babe47bibobu",
        // "babed47abobu" (the third syllable replaced by a new pair around the digits) and
        // "babebi47bobu".
        switch (uniform(3)) {
        case 0:
            password.insert(4, pick(digits));
            password.insert(5, pick(digits));
            break;
        case 1:
            password.remove(4, 2);
            password.insert(4, pick(consonants));
            password.insert(5, pick(digits));
            password.insert(6, pick(digits));
            password.insert(7, pick(vowels));
            break;
        default:
            password.insert(6, pick(digits));
            password.insert(7, pick(digits));
            break;
        }
    } catch (const std::exception &e) {
        password.fill(QLatin1Char(' '));
        qWarning("PasswordGenerator: no password, the random source failed: %s", e.what());
        return QString();
    }
    return password;
}
