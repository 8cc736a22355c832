#pragma once

#include "connection/EmptyPasswordTO.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// Reply data of the password list.
class EmptyPasswordsTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return m_errorText; }

    QList<EmptyPasswordTO> passwords() const { return m_passwords; }
    int passwordsMax() const { return m_passwordsMax; }

private:
    int m_passwordsMax = 0;
    QList<EmptyPasswordTO> m_passwords;
    QString m_errorText;
};

// For logs: every field by name, the entries in their own form.
QDebug operator<<(QDebug debug, const EmptyPasswordsTO &record);

Q_DECLARE_METATYPE(EmptyPasswordsTO)
