#include "mainui/MainWindow.h"

#include "connection/LoginController.h"
#include "core/R9Application.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>

MainWindow::MainWindow(ApplicationLog *, LoginController *loginController, SyncHistoryDao *,
                       IFileSystemDriverManager *, DirUtil *, FileSafeDao *, AppLocations *, CredentialStore *,
                       PasswordController *, WifiController *, MultiSyncher *, Storage *, ISession *, ServerList *,
                       SyncSettingsDao *, QWidget *parent)
    : QMainWindow(parent)
    , m_loginController(loginController)
    , m_pages(new QStackedWidget(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QApplication::applicationDisplayName());
    auto *loginPage = new QLabel(tr("Login"), m_pages);
    loginPage->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(loginPage);
    setCentralWidget(m_pages);
    statusBar()->addWidget(m_status, 1);
    resize(820, 560);

    if (auto *application = qobject_cast<R9Application *>(QCoreApplication::instance())) {
        connect(application, &R9Application::connectionFailed, this, &MainWindow::connectionFailed);
        connect(application, &R9Application::connectionSucceeded, this, &MainWindow::connectionSucceeded);
    }
    if (m_loginController) {
        connect(m_loginController, &LoginController::loggedIn, this, &MainWindow::loggedIn);
        connect(m_loginController, &LoginController::loggedOut, this, &MainWindow::loggedOut);
    }
}

void MainWindow::switchToLoginPage()
{
    m_pages->setCurrentIndex(0);
}

void MainWindow::setStatusMessage(const QString &text)
{
    m_status->setText(text);
}

QString MainWindow::statusMessage() const
{
    return m_status->text();
}

void MainWindow::loggedIn()
{
    if (auto *application = qobject_cast<R9Application *>(QCoreApplication::instance()))
        application->setAppState(STATE_LOGGED_IN);
    setStatusMessage(tr("Getting Your file safes"));
}

void MainWindow::loggedOut()
{
    if (auto *application = qobject_cast<R9Application *>(QCoreApplication::instance()))
        application->setAppState(STATE_LOGGED_OUT);
    switchToLoginPage();
}

void MainWindow::connectionFailed()
{
    setStatusMessage(tr("Connection failed ..."));
    if (m_loginController)
        emit m_loginController->loginFailed(ErrorCode(14), QStringLiteral("Timeout"));
}

void MainWindow::connectionSucceeded()
{
    setStatusMessage(QString());
}

void MainWindow::on_newClientAvailable(ClientVersionTO_v1, bool upgradeRequired)
{
    if (upgradeRequired) {
        setStatusMessage(tr("Your ${APP_NAME} ${APP_VERSION} is not supported anymore."));
        if (m_loginController)
            m_loginController->doLogout();
    }
}

void MainWindow::raiseApplication()
{
    qDebug("MainWindow::raiseApplication: Activate main window.");
    show();
    raise();
    activateWindow();
}
