#pragma once

#include "core/AppState.h"
#include "passwords/PasswordGenerator.h"

#include <QDialog>

namespace Ui {
class SuggestPasswordDialog;
}

class IAppStateSource;

// "Generate Password": one generated password with its strength; the kind
// (memorizable or random) and, for random ones, length and classes.
class SuggestPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // appState: whose logout closes the dialog; none follows nothing.
    explicit SuggestPasswordDialog(QWidget *parent = nullptr, IAppStateSource *appState = nullptr,
                                   PasswordGenerator::ByteSource source = PasswordGenerator::ByteSource());
    ~SuggestPasswordDialog() override;

    QString password() const;

private slots:
    void generateNewPassword();
    void on_pwdTypeIndexChanged(int index);

private:
    void applicationStateChanged(AppState newStatus);
    Ui::SuggestPasswordDialog *ui;
    PasswordGenerator generator;
};
