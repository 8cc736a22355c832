/*
 * Translates second-factor methods and states between the service's texts and the enums by
 * searching two constant tables. fromText reads either table from text to value, and methodToText
 * goes the other way for methods. VerifyM1TO relies on both directions when it looks up the state
 * of an offered method.
 */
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

// The first value whose text matches, whatever the case; fallback without one.
template <typename Value>
Value fromText(const QList<QPair<Value, QString>> &table, const QString &text, Value fallback)
{
    // Both sides are upper-cased, so "Kestrix" finds the entry "kestrix". Empty text equals the
    // null text of the NONE entry, because Qt compares null and empty strings as equal.
    const QString wanted = text.toUpper();
    for (const auto &entry : table) {
        if (entry.second.toUpper() == wanted)
            return entry.first;
    }
    return fallback;
}

} // namespace

// NONE may come from empty text or from text without a match; the result does not tell which.
TwoFactorMethod methodFromText(const QString &text)
{
    return fromText(s_methodTable, text, TwoFactorMethod::NONE);
}

// Returns the table's spelling, not the one received: "KESTRIX" read by methodFromText comes back
// as "kestrix". VerifyM1TO builds a JSON key from it, so a changed spelling here changes that key.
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
    return fromText(s_stateTable, text, TwoFactorMethodState::UNKNOWN);
}

// Queued connections find argument types by name at run time, so this has to run before such a
// connection with these types is made.
void registerTwoFactorMetaTypes()
{
    qRegisterMetaType<TwoFactorMethod>("TwoFactorMethod");
    qRegisterMetaType<TwoFactorMethodState>("TwoFactorMethodState");
    qRegisterMetaType<TwoFactorMethodMap>("QMap<TwoFactorMethod,TwoFactorMethodState>");
}
