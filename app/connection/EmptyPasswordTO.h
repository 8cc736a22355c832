#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

class QDebug;

// One password entry without its secret.
class EmptyPasswordTO
{
public:
    bool fromJson(const QJsonObject &data);
    QString errorString() const { return m_errorString; }

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QString username() const { return m_username; }
    QString url() const { return m_url; }
    QString comment() const { return m_comment; }

    // Entries are listed by title (case-sensitive, by character code).
    bool operator<(const EmptyPasswordTO &other) const { return m_title < other.m_title; }
    bool operator==(const EmptyPasswordTO &other) const { return m_id == other.m_id; }

private:
    QString m_id;
    QString m_title;
    QString m_username;
    QString m_url;
    QString m_comment;
    QString m_errorString;
};

// For logs: every field by name.
QDebug operator<<(QDebug debug, const EmptyPasswordTO &record);

Q_DECLARE_METATYPE(EmptyPasswordTO)
