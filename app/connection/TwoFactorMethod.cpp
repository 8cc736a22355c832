#include "connection/TwoFactorMethod.h"

#include <QList>
#include <QPair>

namespace {

using MethodEntry = QPair<TwoFactorMethod, QString>;
using StateEntry = QPair<TwoFactorMethodState, QString>;

// Order matters: lookups take the first match.
const QList<MethodEntry> s_methodTable = {
    {TwoFactorMethod::NONE, QString()},
    {TwoFactorMethod::MTAN, QStringLiteral("MTAN")},
    {TwoFactorMethod::PHOTOTAN, QStringLiteral("PHOTOTAN")},
    {TwoFactorMethod::ITAN, QStringLiteral("ITAN")},
    {TwoFactorMethod::KESTRIX, QStringLiteral("kestrix")},
    {TwoFactorMethod::SMS, QStringLiteral("SMS")},
};

const QList<StateEntry> s_stateTable = {
    {TwoFactorMethodState::ACTIVE, QStringLiteral("active")},
    {TwoFactorMethodState::INACTIVE, QStringLiteral("inactive")},
    {TwoFactorMethodState::INITIAL, QStringLiteral("initial")},
    {TwoFactorMethodState::PERMANENTLY_LOCKED, QStringLiteral("permanently.locked")},
    {TwoFactorMethodState::TEMPORARILY_LOCKED, QStringLiteral("temporarily.locked")},
    {TwoFactorMethodState::UNKNOWN, QStringLiteral("unknown")},
};

} // namespace

TwoFactorMethod methodFromText(const QString &text)
{
    const QString wanted = text.toUpper();
    for (const MethodEntry &entry : s_methodTable) {
        if (entry.second.toUpper() == wanted)
            return entry.first;
    }
    return TwoFactorMethod::NONE;
}

QString methodToText(TwoFactorMethod method)
{
    for (const MethodEntry &entry : s_methodTable) {
        if (entry.first == method)
            return entry.second;
    }
    return QString();
}

TwoFactorMethodState stateFromText(const QString &text)
{
    const QString wanted = text.toUpper();
    for (const StateEntry &entry : s_stateTable) {
        if (entry.second.toUpper() == wanted)
            return entry.first;
    }
    return TwoFactorMethodState::UNKNOWN;
}

void registerTwoFactorMetaTypes()
{
    qRegisterMetaType<TwoFactorMethod>("TwoFactorMethod");
    qRegisterMetaType<TwoFactorMethodState>("TwoFactorMethodState");
    qRegisterMetaType<TwoFactorMethodMap>("QMap<TwoFactorMethod,TwoFactorMethodState>");
}
