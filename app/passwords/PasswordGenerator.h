#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Makes new passwords: random ones from the chosen character classes, and
// memorizable ones of five consonant-vowel syllables with two digits.
class PasswordGenerator
{
public:
    // n random bytes; throws when it cannot deliver. Tests pass their own.
    using ByteSource = std::function<QByteArray(int)>;

    explicit PasswordGenerator(ByteSource source = ByteSource());

    // Empty when the random source fails (a warning is logged) or length < 1.
    QString generateRandomPassword(int length, bool upperCase, bool special, bool digits) const;
    // Twelve characters; empty when the random source fails.
    QString generateMemorizablePassword() const;

    QString buildCharacterPool(bool upperCase, bool special, bool digits) const;
    QStringList excludedSyllables() const { return excluded; }

private:
    // Uniform index in 0..n-1 (n <= 256) by rejection: a byte at or above the
    // largest multiple of n is drawn again, so no index is favoured.
    int uniform(int n) const;
    QChar pick(const QString &characters) const;
    QString makeSyllable() const;

    ByteSource source;
    int digitCount;
    int memorizableLength;
    QString consonants;
    QString vowels;
    QString digits;
    QStringList excluded;
};
