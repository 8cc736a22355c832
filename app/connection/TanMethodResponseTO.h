#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// Reply data of the login step SELECT_2FA_METHOD.
class TanMethodResponseTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return errorText; }

    QString loginState;
    QString code; // the challenge of the chosen method
    QString errorText;
};

Q_DECLARE_METATYPE(TanMethodResponseTO)
