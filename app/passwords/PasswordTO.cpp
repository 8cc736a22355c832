/*
 * Writes the entry as the JSON object sent to the service; the IV is hex text, so Latin-1 converts
 * it without loss.
 */
#include "passwords/PasswordTO.h"

#include <QJsonObject>

QJsonDocument PasswordTO::toTransportJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("title"), m_title);
    object.insert(QStringLiteral("username"), m_username);
    object.insert(QStringLiteral("password"), m_password);
    object.insert(QStringLiteral("transportIv"), QString::fromLatin1(m_transportIv));
    object.insert(QStringLiteral("url"), m_url);
    object.insert(QStringLiteral("comment"), m_comment);
    return QJsonDocument(object);
}
