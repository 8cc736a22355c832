#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// An entry with its password in transport form, as create and update send it.
class PasswordTO
{
public:
    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    QString errorString() const { return m_errorString; }
    // Lower-case hex ciphertext.
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    // The IV as its 32 lower-case hex characters.
    QByteArray transportIv() const { return m_transportIv; }
    void setTransportIv(const QByteArray &ivHex) { m_transportIv = ivHex; }

    // Six string members; the id travels in the request path, never here.
    QJsonDocument toTransportJson() const;

private:
    QString m_id;
    QString m_title;
    QString m_username;
    QString m_url;
    QString m_comment;
    QString m_errorString;
    QString m_password;
    QByteArray m_transportIv;
};
