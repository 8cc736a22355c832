/*
 * The caller sets the explanation, runs the dialog and then reads both inputs, which are returned
 * as typed, without trimming.
 */
#include "mainui/ProxyAuthDialog.h"

#include "ui_ProxyAuthDialog.h"

ProxyAuthDialog::ProxyAuthDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ProxyAuthDialog)
{
    ui->setupUi(this);
    // Turns off the native macOS focus ring, on both inputs.
    ui->usernameInput->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->passwordInput->setAttribute(Qt::WA_MacShowFocusRect, false);
}

ProxyAuthDialog::~ProxyAuthDialog()
{
    delete ui;
}

void ProxyAuthDialog::setInfoText(const QString &text)
{
    ui->textLabel->setText(text);
}

QString ProxyAuthDialog::getUsername() const
{
    return ui->usernameInput->text();
}

QString ProxyAuthDialog::getPassword() const
{
    return ui->passwordInput->text();
}
