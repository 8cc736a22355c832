#pragma once

#include <QString>

// The zxcvbn score 0 (weak) to 4 (very good) of a password, rated on its
// UTF-8 form with no user-specific words.
int passwordStrengthScore(const QString &password);
