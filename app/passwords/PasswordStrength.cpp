#include "passwords/PasswordStrength.h"

#include <zxcvbn.h>

#include <cmath>

int passwordStrengthScore(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    // The C estimator answers entropy in bits; guesses = 2^bits, scored with
    // the estimator's own thresholds (10^3, 10^6, 10^8, 10^10 guesses).
    const double bits = ZxcvbnMatch(utf8.constData(), nullptr, nullptr);
    const double log10Guesses = bits * std::log10(2.0);
    if (log10Guesses < 3)
        return 0;
    if (log10Guesses < 6)
        return 1;
    if (log10Guesses < 8)
        return 2;
    if (log10Guesses < 10)
        return 3;
    return 4;
}
