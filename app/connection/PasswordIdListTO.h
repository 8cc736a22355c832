#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// Reply data of the breach check: the ids of the entries the service names.
class PasswordIdListTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return m_errorText; }

    QList<int> ids() const { return m_ids; }

private:
    QList<int> m_ids;
    QString m_errorText;
};

Q_DECLARE_METATYPE(PasswordIdListTO)
