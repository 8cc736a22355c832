#include "passwords/PasswordsView.h"

PasswordsView::PasswordsView(PasswordController *, Storage *, QWidget *parent)
    : IPasswordsView(parent)
{
}

void PasswordsView::requestPasswords() {}

void PasswordsView::addNewPassword() {}
