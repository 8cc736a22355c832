/*
 * Parses one entry from JSON and prints it for logs. The five strings are read in turn into
 * locals, and the first failure ends the parse with m_errorString handed to the reader for the
 * reason.
 */
#include "connection/EmptyPasswordTO.h"

#include "connection/base/JsonReader.h"

#include <QDebug>

bool EmptyPasswordTO::fromJson(const QJsonObject &data)
{
    bool ok = false;
    const QString id = JsonReader::getString(data, QStringLiteral("id"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    const QString title = JsonReader::getString(data, QStringLiteral("title"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    const QString username = JsonReader::getString(data, QStringLiteral("username"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    const QString url = JsonReader::getString(data, QStringLiteral("url"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    const QString comment = JsonReader::getString(data, QStringLiteral("comment"), true, &ok, &m_errorString);
    if (!ok)
        return false;
    // From here nothing can fail, so the entry changes as a whole or keeps its earlier fields.
    m_id = id;
    m_title = title;
    m_username = username;
    m_url = url;
    m_comment = comment;
    return true;
}

QDebug operator<<(QDebug debug, const EmptyPasswordTO &record)
{
    // Restores the caller's stream settings on return, so nospace() does not affect what is logged
    // afterwards.
    QDebugStateSaver saver(debug);
    debug.nospace() << "EmptyPasswordTO(id:" << record.id() << ", title:" << record.title()
                    << ", username:" << record.username() << ", url:" << record.url() << ", comment:"
                    << record.comment() << ", errorString:" << record.errorString() << ')';
    return debug;
}
