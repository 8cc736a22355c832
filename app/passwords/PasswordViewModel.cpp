/*
 * Fills the text fields and the mode; row and id keep their defaults until their setters are
 * called.
 */
#include "passwords/PasswordViewModel.h"

PasswordViewModel::PasswordViewModel(const QString &title, const QString &password, const QString &url,
                                     const QString &username, const QString &comment, int mode)
    : m_title(title)
    , m_password(password)
    , m_url(url)
    , m_username(username)
    , m_comment(comment)
    , m_mode(mode)
{
}
