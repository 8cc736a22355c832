/*
 * Reads one password record from JSON and prints it for debugging. The three strings are first
 * read into locals, and the members change only when every read has succeeded, so a failure keeps
 * the previous record's values.
 */
#include "passwords/SinglePasswordTO.h"

#include "connection/base/JsonReader.h"

#include <QDebug>

bool SinglePasswordTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    const QString id = JsonReader::getString(data, QStringLiteral("id"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    const QString password = JsonReader::getString(data, QStringLiteral("password"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    const QString iv = JsonReader::getString(data, QStringLiteral("transportIv"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    m_id = id;
    m_password = password;
    // The hex text becomes raw bytes, so "0a1f" is stored as two bytes; the debug output turns
    // them back with toHex.
    m_transportIv = QByteArray::fromHex(iv.toLatin1());
    return true;
}

QDebug operator<<(QDebug debug, const SinglePasswordTO &record)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "SinglePasswordTO(id:" << record.id() << ", encryptedPassword:" << record.password()
                    << ", transportIv:" << record.transportIv().toHex() << ')';
    return debug;
}
