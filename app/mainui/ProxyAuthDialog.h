#pragma once

#include <QDialog>

namespace Ui {
class ProxyAuthDialog;
}

// Asks for the user name and password a web proxy demands; run modally.
class ProxyAuthDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProxyAuthDialog(QWidget *parent = nullptr);
    ~ProxyAuthDialog() override;

    void setInfoText(const QString &text);
    QString getUsername() const;
    QString getPassword() const;

private:
    Ui::ProxyAuthDialog *ui;
};
