#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

class QDebug;

// One entry's password in transport form: hex ciphertext and the raw IV.
// Also carries the searched password of the password search.
class SinglePasswordTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return m_errorString; }

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QByteArray transportIv() const { return m_transportIv; }
    void setTransportIv(const QByteArray &iv) { m_transportIv = iv; }

private:
    QString m_id;
    QString m_password;
    QByteArray m_transportIv;
    QString m_errorString;
};

QDebug operator<<(QDebug debug, const SinglePasswordTO &record);

Q_DECLARE_METATYPE(SinglePasswordTO)
