/*
 * Reads the login state, the proof m2 and the offered second-factor methods from the reply. A
 * failed read of these ends with false and errorText, while problems inside thirdParty are
 * tolerated. Each method name is turned into its enum value and back into the table's spelling,
 * which forms the key of its state in thirdParty.
 */
#include "connection/VerifyM1TO.h"

#include "connection/base/JsonReader.h"
#include "core/TextUtil.h"

#include <QJsonArray>

bool VerifyM1TO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    loginState = JsonReader::getString(data, QStringLiteral("loginState"), true, &ok, &errorText);
    if (!ok)
        return false;
    m2 = JsonReader::getString(data, QStringLiteral("m2"), true, &ok, &errorText);
    if (!ok)
        return false;
    const QJsonArray methods = JsonReader::getArray(data, QStringLiteral("supported2faMethods"), false, &ok, &errorText);
    if (!ok)
        return false;

    // A "thirdParty" that is missing or no object counts as empty and never fails the read.
    QString ignored;
    const QJsonObject thirdParty = JsonReader::getObject(data, QStringLiteral("thirdParty"), false, &ok, &ignored);

    for (int i = 0; i < methods.size(); ++i) {
        const QJsonValue element = methods.at(i);
        // One element that is not a string fails the whole read, and methods before it are already
        // in the map by then.
        if (!element.isString()) {
            errorText = QStringLiteral("json array: value %1 is not a string").arg(i);
            return false;
        }
        const QString methodText = element.toString();
        const TwoFactorMethod method = methodFromText(methodText);
        // A method unknown to the table is skipped, so the others stay available.
        if (method == TwoFactorMethod::NONE) {
            qWarning("Ignoring unknown 2FA method: '%s'", qUtf8Printable(escapeNonPrintable(methodText)));
            continue;
        }
        // This default holds only when thirdParty is empty.
        TwoFactorMethodState state = TwoFactorMethodState::ACTIVE;
        QString stateText = QStringLiteral("default_active");
        // With details present, PHOTOTAN is looked up as "PHOTOTAN_status". A status that cannot
        // be read is cleared, and stateFromText turns the empty text into UNKNOWN, not ACTIVE.
        if (!thirdParty.isEmpty()) {
            bool stateOk = false;
            stateText = JsonReader::getString(thirdParty, methodToText(method) + QStringLiteral("_status"), false,
                                              &stateOk, &ignored);
            if (!stateOk)
                stateText.clear();
            state = stateFromText(stateText);
        }
        qInfo("Available 2FA method: '%s' (state '%s')", qUtf8Printable(escapeNonPrintable(methodText)), qUtf8Printable(escapeNonPrintable(stateText)));
        // The map sorts by enum value, so the service's order is lost, and a method listed twice
        // takes one entry.
        supported2faMethods.insert(method, state);
    }

    if (!thirdParty.isEmpty()) {
        bool phoneOk = false;
        mobilePhoneNumber =
            JsonReader::getString(thirdParty, QStringLiteral("MTAN_mobilePhoneNumber"), false, &phoneOk, &ignored);
        if (!phoneOk)
            mobilePhoneNumber.clear();
    }
    return true;
}
