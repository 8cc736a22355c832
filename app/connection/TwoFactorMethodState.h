#pragma once

#include <QMetaType>
#include <QString>

// State of one offered second-factor method for the account.
enum class TwoFactorMethodState : int {
    ACTIVE = 0,
    INACTIVE = 1,
    INITIAL = 2,
    PERMANENTLY_LOCKED = 3,
    TEMPORARILY_LOCKED = 4,
    UNKNOWN = 5
};

// Case-insensitive; no match (the empty text included) gives UNKNOWN.
TwoFactorMethodState stateFromText(const QString &text);

Q_DECLARE_METATYPE(TwoFactorMethodState)
