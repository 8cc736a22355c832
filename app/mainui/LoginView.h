#pragma once

#include <QFrame>

class AppLocations;
class CredentialStore;
class LoginController;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerList;

// The login form (reduced form): user name, password, login button and the
// status line under them.
class LoginView : public QFrame
{
    Q_OBJECT
public:
    LoginView(AppLocations *appLocations, LoginController *loginController, CredentialStore *credentialStore,
              ServerList *serverList, QWidget *parent = nullptr);

    void showProgress(const QString &msg, bool isError);
    void setLoginControlsEnabled(bool enable);

private:
    LoginController *loginController;
    QLineEdit *usernameInput;
    QLineEdit *passwordInput;
    QPushButton *loginButton;
    QLabel *progressLabel;
};
