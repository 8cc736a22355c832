#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for the user name and password of a web proxy.
class ProxyAuthDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProxyAuthDialog(QWidget *parent = nullptr);

    void setInfoText(const QString &text);
    QString getUsername() const;
    QString getPassword() const;

private:
    QLabel *m_info;
    QLineEdit *m_user;
    QLineEdit *m_password;
};
