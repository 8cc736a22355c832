/*
 * A plain value whose mode travels with its fields, so the list knows how to apply it after the
 * dialog closes; row and id tie it back to the list.
 */
#pragma once

#include <QMetaType>
#include <QString>

// An entry as the list page and the entry dialog exchange it; the only
// record that holds a password in clear.
class PasswordViewModel
{
public:
    // On acceptance Create appends a row, Edit rewrites the existing one and View changes nothing.
    enum Mode { View = 0, Edit = 1, Create = 2 };

    PasswordViewModel(const QString &title = QString(), const QString &password = QString(),
                      const QString &url = QString(), const QString &username = QString(),
                      const QString &comment = QString(), int mode = Edit);

    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    QString pwdId() const { return m_pwdId; }
    void setPwdId(const QString &id) { m_pwdId = id; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

private:
    // Row in the list's source model, not in the sorted table; meaningful only for an entry opened
    // from the list.
    int m_row = 0;
    QString m_pwdId;
    QString m_title;
    QString m_password;
    QString m_url;
    QString m_username;
    QString m_comment;
    int m_mode = Edit;
};

// Lets a QVariant carry the record through the storage; the all-default constructor arguments
// provide the default constructor this needs.
Q_DECLARE_METATYPE(PasswordViewModel)
