#pragma once

#include "passwords/IPasswordsView.h"

class PasswordController;
class Storage;

// The password list page (reduced form).
class PasswordsView : public IPasswordsView
{
    Q_OBJECT
public:
    PasswordsView(PasswordController *controller, Storage *storage, QWidget *parent = nullptr);

public slots:
    void requestPasswords() override;
    void addNewPassword() override;
};
