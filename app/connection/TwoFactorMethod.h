#pragma once

#include "connection/TwoFactorMethodState.h"

#include <QMap>
#include <QMetaType>
#include <QString>

// Second-factor methods the service can offer.
enum class TwoFactorMethod : int {
    NONE = 0,
    MTAN = 1,
    PHOTOTAN = 2,
    ITAN = 3,
    SMS = 4,
    KESTRIX = 5
};

// Case-insensitive; no match gives NONE.
TwoFactorMethod methodFromText(const QString &text);
// The service's text of a method; empty for NONE and unknown values.
QString methodToText(TwoFactorMethod method);

using TwoFactorMethodMap = QMap<TwoFactorMethod, TwoFactorMethodState>;

// Registers the second-factor types under the names that signal signatures use.
void registerTwoFactorMetaTypes();

Q_DECLARE_METATYPE(TwoFactorMethod)
Q_DECLARE_METATYPE(TwoFactorMethodMap)
