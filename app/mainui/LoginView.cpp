#include "mainui/LoginView.h"

#include "connection/LoginController.h"
#include "mainui/PushButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

LoginView::LoginView(AppLocations *, LoginController *loginController, CredentialStore *, ServerList *,
                     QWidget *parent)
    : QFrame(parent)
    , loginController(loginController)
{
    auto *layout = new QVBoxLayout(this);
    usernameInput = new QLineEdit(this);
    usernameInput->setObjectName(QStringLiteral("usernameInput"));
    passwordInput = new QLineEdit(this);
    passwordInput->setObjectName(QStringLiteral("passwordInput"));
    passwordInput->setEchoMode(QLineEdit::Password);
    loginButton = new PushButton(tr("Login"), this);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    progressLabel = new QLabel(this);
    progressLabel->setObjectName(QStringLiteral("progressInfo"));
    progressLabel->hide();
    for (QWidget *w : {static_cast<QWidget *>(usernameInput), static_cast<QWidget *>(passwordInput),
                       static_cast<QWidget *>(loginButton), static_cast<QWidget *>(progressLabel)})
        layout->addWidget(w);
    connect(loginButton, &QPushButton::clicked, this,
            [this] { this->loginController->doLogin(usernameInput->text(), passwordInput->text()); });
}

void LoginView::showProgress(const QString &msg, bool isError)
{
    qDebug("LoginView::showProgress: msg: '%s'", qUtf8Printable(msg));
    progressLabel->setObjectName(isError ? QStringLiteral("progressInfoError") : QStringLiteral("progressInfo"));
    progressLabel->style()->unpolish(progressLabel);
    progressLabel->style()->polish(progressLabel);
    progressLabel->setText(msg);
    progressLabel->setVisible(!msg.isEmpty());
}

void LoginView::setLoginControlsEnabled(bool enable)
{
    loginButton->setEnabled(enable);
    usernameInput->setEnabled(enable);
    passwordInput->setEnabled(enable);
}
