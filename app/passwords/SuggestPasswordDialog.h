#pragma once

#include "passwords/PasswordGenerator.h"

#include <QDialog>

namespace Ui {
class SuggestPasswordDialog;
}

// "Generate Password": one generated password with its strength; the kind
// (memorizable or random) and, for random ones, length and classes.
class SuggestPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // appState: the sender of appStateChanged, none for the application object.
    explicit SuggestPasswordDialog(QWidget *parent = nullptr, QObject *appState = nullptr,
                                   PasswordGenerator::ByteSource source = PasswordGenerator::ByteSource());
    ~SuggestPasswordDialog() override;

    QString password() const;

private slots:
    void applicationStateChanged(int newStatus);
    void generateNewPassword();
    void on_pwdTypeIndexChanged(int index);

private:
    Ui::SuggestPasswordDialog *ui;
    PasswordGenerator generator;
};
