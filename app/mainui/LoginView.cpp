#include "mainui/LoginView.h"

#include "connection/login/LoginController.h"
#include "core/AppLocations.h"
#include "core/ClientApplication.h"
#include "core/TextUtil.h"
#include "mainui/CapsLockProbe.h"
#include "mainui/PermanentPlaceholderOverlay.h"
#include "ui_LoginView.h"

#include <QAction>
#include <QDesktopServices>
#include <QRegExpValidator>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

const int kMinUsernameLength = 4;
const int kMaxUsernameLength = 50;
const int kMaxPasswordLength = 256;
const int kCapsLockIntervalMs = 500;
const unsigned long kLoginSuccessfulPauseMs = 1200;

ClientApplication *application()
{
    return ClientApplication::instance();
}

} // namespace

void LoginView::showStatusMessage(const QString &text)
{
    if (ClientApplication *app = application())
        app->showStatusMessage(text);
}

int LoginView::logins = 0;
bool LoginView::autoLoginAllowed = true;

QString loginStepText(ILoginRI::Step loginStep)
{
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("QObject", "Contacting server..."),
        QT_TRANSLATE_NOOP("QObject", "Prepare to log in..."),
        QT_TRANSLATE_NOOP("QObject", "Logging in..."),
        QT_TRANSLATE_NOOP("QObject", "Login successful"),
        QT_TRANSLATE_NOOP("QObject", "Calculating keys..."),
        QT_TRANSLATE_NOOP("QObject", "Loading account data..."),
        QT_TRANSLATE_NOOP("QObject", "Checking for notifications..."),
        QT_TRANSLATE_NOOP("QObject", "Load passwords..."),
        QT_TRANSLATE_NOOP("QObject", "Performing authentication..."),
        QT_TRANSLATE_NOOP("QObject", "Performing 2-factor authentication..."),
        QT_TRANSLATE_NOOP("QObject", "Performing mobile TAN authentication..."),
        QT_TRANSLATE_NOOP("QObject", "Performing initial Kestrix authentication..."),
        QT_TRANSLATE_NOOP("QObject", "Performing Kestrix authentication..."),
        QT_TRANSLATE_NOOP("QObject", "Initializing mobile device..."),
        QT_TRANSLATE_NOOP("QObject", "Logging in..."),
        QT_TRANSLATE_NOOP("QObject", "Sign up..."),
        QT_TRANSLATE_NOOP("QObject", "Establishing secure connection..."),
        QT_TRANSLATE_NOOP("QObject", "Signed up for new account"),
        QT_TRANSLATE_NOOP("QObject", "2-factor authentication is off..."),
        QT_TRANSLATE_NOOP("QObject", "Logout..."),
        QT_TRANSLATE_NOOP("QObject", "Logged out"),
        QT_TRANSLATE_NOOP("QObject", "Login failed (K)"),
        QT_TRANSLATE_NOOP("QObject", "Login failed (M1)"),
        QT_TRANSLATE_NOOP("QObject", "Login failed (PUB_A)"),
        QT_TRANSLATE_NOOP("QObject", "Login failed (USERKEY)"),
        QT_TRANSLATE_NOOP("QObject", "Login failed (XSRF)"),
        QT_TRANSLATE_NOOP("QObject", "Invalid 2-factor code"),
        QT_TRANSLATE_NOOP("QObject", "Invalid Kestrix value"),
    };
    const int step = static_cast<int>(loginStep);
    if (step < 0 || step >= int(sizeof(texts) / sizeof(texts[0])))
        return QString();
    return QCoreApplication::translate("QObject", texts[step]);
}

LoginView::LoginView(AppLocations *appLocations, LoginController *loginController, CredentialStore *credentialStore,
                     ServerList *serverList, QWidget *parent)
    : QFrame(parent)
    , appLocations(appLocations)
    , loginController(loginController)
    , credentialStore(credentialStore)
    , serverList(serverList)
    , ui(new Ui::LoginView)
{
    ui->setupUi(this);
    const bool velto = appLocations->isVeltoBrand();
    if (velto) {
        PermanentPlaceholderOverlay::create(tr("Username"), ui->usernameInput);
        PermanentPlaceholderOverlay::create(tr("Password"), ui->passwordInput);
        // The overlays name the fields; the style sheet cannot empty a placeholder.
        ui->usernameInput->setPlaceholderText(QString());
        ui->passwordInput->setPlaceholderText(QString());
    }
    updateCapsLockState();
    setFocusPolicy(Qt::StrongFocus);

    ui->usernameInput->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("\\S{%1,%2}").arg(kMinUsernameLength).arg(kMaxUsernameLength)), this));
    ui->passwordInput->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral(".{1,%1}").arg(kMaxPasswordLength)), this));
    ui->smsCodeInput->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[A-Za-z0-9]{4,4}")), this));

    createUsernameActions();
    createPasswordActions();
    createLoginOptionsAction();

    if (ClientApplication *app = application())
        connect(app, &ClientApplication::serverConnectionConfirmed, this, &LoginView::on_readyForLogin);
    connect(loginController, &LoginController::loggedIn, this, &LoginView::loggedIn);
    connect(loginController, &LoginController::loggedOut, this, &LoginView::init);
    connect(loginController, &LoginController::progress, this, &LoginView::on_loginProgress);
    connect(loginController, &LoginController::tanRequired, this, &LoginView::displayTanChallenge);
    connect(loginController, &LoginController::twoFactorMethodsChanged, this, &LoginView::setTwoFactorMethods);

    on_usernameInput_textChanged(ui->usernameInput->text());
    ui->progressInfo->setTextFormat(Qt::RichText);
    ui->progressInfo->setOpenExternalLinks(true);
    ui->usernameInput->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->passwordInput->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->smsCodeInput->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->usernameCharCodesLabel->clear();
    ui->passwordCharCodesLabel->clear();

    capsLockTimer = new QTimer(this);
    connect(capsLockTimer, &QTimer::timeout, this, &LoginView::updateCapsLockState);
    if (velto || appLocations->isLumbrinBrand())
        ui->signupButton->hide();

    connect(loginController, &LoginController::loginFailed, this, &LoginView::on_loginFailed);
    if (velto) {
        VeltoTwoFactorView *page = ui->veltoTwoFactorView;
        connect(loginController, &LoginController::twoFactorMethodsChanged, page,
                &VeltoTwoFactorView::setTwoFactorMethods);
        // Challenges are taken only while a second factor is awaited: one that
        // arrives after the user left the attempt must not show in the next.
        connect(loginController, &LoginController::smsCodeReferenceChanged, page, [this, page](QString reference) {
            if (isAwaitingSecondFactor())
                page->setSmsReference(reference);
        });
        connect(loginController, &LoginController::mobileNumberChanged, page, &VeltoTwoFactorView::setSmsNumber);
        connect(loginController, &LoginController::photoTanChanged, page, [this, page](QString photoTan) {
            if (isAwaitingSecondFactor())
                page->setPhotoTan(photoTan);
        });
        connect(loginController, &LoginController::iTanChanged, page, [this, page](QString iTan) {
            if (isAwaitingSecondFactor())
                page->setITan(iTan);
        });
        connect(loginController, &LoginController::tanMethodFailed, this, &LoginView::onTanMethodFailed);
        connect(page, &VeltoTwoFactorView::requestTanMethod, loginController, &LoginController::selectTanMethod);
        connect(page, &VeltoTwoFactorView::sendTan, loginController, &LoginController::setTanCode);
        connect(page, &VeltoTwoFactorView::loginAborted, this, &LoginView::init);
        connect(page, &VeltoTwoFactorView::sendTan, this, &LoginView::onVeltoTanSent);
    } else {
        connect(loginController, &LoginController::smsCodeReferenceChanged, ui->smsRefText, [this](QString reference) {
            if (isAwaitingSecondFactor())
                ui->smsRefText->setText(reference);
        });
        connect(loginController, &LoginController::tanMethodFailed, this, &LoginView::onTanMethodFailed);
        // The reference is the service's text; it is shown, never interpreted.
        ui->smsRefText->setTextFormat(Qt::PlainText);
    }
    init();
}

LoginView::~LoginView()
{
    capsLockTimer->stop();
    delete ui;
}

QString LoginView::uiStateName(int state)
{
    static const char *const names[] = {"Initial",
                                        "EnterUsernamePassword_Invalid",
                                        "EnterUsernamePassword_Valid",
                                        "Wait4UsernamePasswordLoginResponse",
                                        "BadUsernamePasswordResponse",
                                        "EnterMtan_Invalid",
                                        "EnterMtan_Valid",
                                        "Wait4MtanResponse",
                                        "BadMtanResponse",
                                        "LoginFailed",
                                        "LoginSuccessful"};
    if (state < 0 || state > LoginSuccessful)
        return QStringLiteral("Undefined");
    return QString::fromLatin1(names[state]);
}

void LoginView::init()
{
    ++resetting;
    ui->stackedWidget->setCurrentIndex(0);
    setInputsEnabled(true);
    setUiState(Initial);
    // Nothing typed or revealed survives into the next login.
    ui->passwordInput->setEchoMode(QLineEdit::Password);
    passwordCleartextAction->setChecked(false);
    passwordCharCodesAction->setChecked(false);
    usernameCharCodesAction->setChecked(false);
    ui->usernameInput->setText(QString());
    ui->passwordInput->setText(QString());
    ui->smsCodeInput->setText(QString());
    ui->passwordCharCodesLabel->clear();
    forgetSecondFactor();
    loadFromSettings();
    showCredentialsFrame();
    ui->progressInfo->hide();
    ui->usernameHelperFrame->hide();
    ui->passwordHelperFrame->hide();
    ui->rememberUsernameCheckBox->hide();
    ui->rememberPasswordCheckBox->hide();
    ui->autoLoginAtStartCheckBox->hide();
    // Disabling the fields during the login moved the focus on, to an option
    // box; the next login starts in the field the user types into.
    if (isVisible())
        focusInputField();
    if (--resetting == 0 && readyDuringReset) {
        readyDuringReset = false;
        evAutoLogin();
    }
}

void LoginView::focusInputField()
{
    if (ui->usernameInput->text().isEmpty())
        ui->usernameInput->setFocus();
    else
        ui->passwordInput->setFocus();
}

void LoginView::forgetSecondFactor()
{
    // Nothing of an earlier attempt's second factor shows in the next one.
    ui->smsRefText->clear();
    ui->veltoTwoFactorView->reset();
}

void LoginView::onTanMethodFailed(TwoFactorMethod method)
{
    if (method == TwoFactorMethod::KESTRIX) {
        // The device's stored value was refused: the user answers another way.
        if (_uiState == Wait4MtanResponse) {
            setUiState(EnterMtan_Invalid);
            displayTanChallenge(false);
        }
        return;
    }
    if (!isAwaitingSecondFactor())
        return;
    if (appLocations->isVeltoBrand()) {
        ui->veltoTwoFactorView->showRequestFailure(method);
    } else {
        showProgress(tr("The SMS code could not be requested."), true);
    }
}

void LoginView::setUiState(UiState state)
{
    if (state == _uiState)
        return;
    const bool busy = state == Wait4UsernamePasswordLoginResponse || state == Wait4MtanResponse
                      || state == LoginSuccessful;
    ui->loginBox->setEnabled(!busy);
    ui->horizontalLayout->setEnabled(!busy);
    ui->mtanFrame->setEnabled(!busy);
    switch (state) {
    case EnterUsernamePassword_Valid:
        showProgress(QString(), false);
        break;
    case EnterMtan_Invalid:
        if (_uiState != Wait4MtanResponse && _uiState != BadMtanResponse)
            showProgress(QString(), false);
        break;
    case BadMtanResponse:
        ui->smsCodeInput->setFocus();
        break;
    default:
        break;
    }
    _uiState = state;
}

void LoginView::setInputsEnabled(bool enable)
{
    ui->usernameInput->setEnabled(enable);
    ui->passwordInput->setEnabled(enable);
}

void LoginView::setLoginControlsEnabled(bool enable)
{
    ui->loginButton->setEnabled(enable);
    ui->usernameInput->setEnabled(enable);
    ui->passwordInput->setEnabled(enable);
}

void LoginView::showCredentialsFrame()
{
    ui->mtanFrame->hide();
    ui->loginFrame->show();
    ui->cancelButton->hide();
    ui->helpButton->show();
}

void LoginView::showSmsCodeFrame()
{
    ui->mtanFrame->show();
    ui->loginFrame->hide();
    ui->cancelButton->show();
    ui->helpButton->hide();
}

void LoginView::on_usernameInput_textChanged(QString username)
{
    Q_UNUSED(username);
    const bool valid = ui->usernameInput->hasAcceptableInput() && ui->passwordInput->hasAcceptableInput();
    setUiState(valid ? EnterUsernamePassword_Valid : EnterUsernamePassword_Invalid);
    writeUsernameCharCodes();
}

void LoginView::on_passwordInput_textChanged(QString password)
{
    Q_UNUSED(password);
    const bool valid = ui->usernameInput->hasAcceptableInput() && ui->passwordInput->hasAcceptableInput();
    setUiState(valid ? EnterUsernamePassword_Valid : EnterUsernamePassword_Invalid);
    writePasswordCharCodes();
}

void LoginView::on_smsCodeInput_textChanged(QString mtan)
{
    const QString upper = mtan.toUpper();
    if (mtan != upper) {
        ui->smsCodeInput->setText(upper);
        return;
    }
    setUiState(ui->smsCodeInput->hasAcceptableInput() ? EnterMtan_Valid : EnterMtan_Invalid);
}

void LoginView::on_loginButton_clicked()
{
    startOrProceedLogin();
}

void LoginView::on_usernameInput_returnPressed()
{
    startOrProceedLogin();
}

void LoginView::on_passwordInput_returnPressed()
{
    startOrProceedLogin();
}

void LoginView::on_smsCodeInput_returnPressed()
{
    startOrProceedLogin();
}

void LoginView::on_cancelButton_clicked()
{
    init();
}

void LoginView::startOrProceedLogin()
{
    qDebug("LoginView::startOrProceedLogin: _uiState=[%d]%s logins:%d", int(_uiState),
           qUtf8Printable(uiStateName(_uiState)), logins);
    showStatusMessage(QString());
    if (_uiState == EnterUsernamePassword_Valid || _uiState == LoginFailed) {
        const QString password = ui->passwordInput->text();
        ClientApplication *app = application();
        if (app && !app->savePasswordHash(password))
            qCritical("Unable to save password hash in memory");
        ++logins;
        autoLoginAllowed = false;
        forgetSecondFactor();
        setUiState(Wait4UsernamePasswordLoginResponse);
        setInputsEnabled(false);
        loginController->doLogin(ui->usernameInput->text().toLower(), password);
    } else if (_uiState == EnterMtan_Valid) {
        setUiState(Wait4MtanResponse);
        loginController->setTanCode(ui->smsCodeInput->text());
    }
}

void LoginView::displayTanChallenge(bool userError)
{
    setUiState(_uiState == Wait4MtanResponse ? BadMtanResponse : EnterMtan_Invalid);
    if (twoFactorMethods.contains(TwoFactorMethod::KESTRIX)) {
        qInfo("Automatically selecting Kestrix as 2FA");
        setUiState(Wait4MtanResponse);
        // Taken out first: a refusal may come back at once and ask for another method.
        twoFactorMethods.remove(TwoFactorMethod::KESTRIX);
        loginController->selectTanMethod(TwoFactorMethod::KESTRIX);
    } else if (appLocations->isVeltoBrand()) {
        ui->stackedWidget->setCurrentIndex(1);
        ui->veltoTwoFactorView->prepareTanForm(userError);
    } else {
        showSmsCodeFrame();
        loginController->selectTanMethod(TwoFactorMethod::SMS);
    }
    ui->loginButton->setEnabled(true);
}

bool LoginView::isAwaitingSecondFactor() const
{
    return _uiState >= EnterMtan_Invalid && _uiState <= BadMtanResponse;
}

void LoginView::onVeltoTanSent()
{
    ui->stackedWidget->setCurrentIndex(0);
    setUiState(Wait4MtanResponse);
}

void LoginView::setTwoFactorMethods(QMap<TwoFactorMethod, TwoFactorMethodState> supported2fa)
{
    twoFactorMethods = supported2fa;
}

void LoginView::on_loginProgress(ILoginRI::Step loginStep)
{
    showProgress(loginStepText(loginStep), false);
    if (loginStep == ILoginRI::LOGIN_SUCCESSFUL)
        QThread::msleep(kLoginSuccessfulPauseMs);
}

void LoginView::on_loginFailed(ErrorCode errcode, QString errmsg)
{
    // The failure shows in the status line of the first page: a second-factor
    // page left open would keep its spinner for a login that has ended.
    if (ui->stackedWidget->currentIndex() != 0) {
        ui->veltoTwoFactorView->reset();
        ui->stackedWidget->setCurrentIndex(0);
    }
    setInputsEnabled(true);
    const int code = static_cast<int>(errcode);
    qDebug("LoginView::on_loginFailed: Error: %d '%s'", code, qUtf8Printable(escapeNonPrintable(errmsg)));
    const QString statusLink = appLocations->isStatusEnabled()
                                   ? tr("&nbsp;<a href=\"${URL_STATUS}\" style=\"color: black;\">Check status</a>")
                                   : QString();
    QString text;
    bool isError = true;
    UiState state = LoginFailed;
    switch (code) {
    case 1:
        text = tr("Internal error. &nbsp;&nbsp;&nbsp;<a href=\"${URL_DOWNLOAD}\" style=\"color: black;\">More &gt;</a>");
        isError = false;
        break;
    case 4:
    case 7:
    case 25:
        text = tr("Unable to connect to ${SERVICE_NAME}.") + statusLink;
        break;
    case 13:
        text = tr("The identity of the ${SERVICE_NAME} server could not be verified.") + statusLink;
        break;
    case 5:
    case 14:
        text = tr("Timeout while contacting ${SERVICE_NAME}.") + statusLink;
        break;
    case 6:
    case 11:
        text = tr("Unable to connect to the Internet.") + statusLink;
        break;
    case 12:
        text = tr("Proxy authentication required.");
        break;
    case 15:
        text = tr("${SERVICE_NAME} service currently not available. &nbsp;&nbsp;&nbsp;<a href=\"${URL_HELP}\" "
                  "style=\"color: black;\">More &gt;</a>")
               + statusLink;
        break;
    case 16:
        text = tr("Client not supported. &nbsp;&nbsp;&nbsp;<a href=\"${URL_DOWNLOAD}\" style=\"color: black;\">More "
                  "&gt;</a>");
        break;
    case 17:
        text = tr("Client outdated. &nbsp;&nbsp;&nbsp;<a href=\"${URL_DOWNLOAD}\" style=\"color: black;\">More "
                  "&gt;</a>");
        break;
    case 18:
        if (_uiState == Wait4UsernamePasswordLoginResponse) {
            text = tr("Invalid username or password");
            state = EnterUsernamePassword_Invalid;
        } else {
            text = tr("Login failed");
        }
        break;
    case 19:
        text = tr("Account is expired. &nbsp;&nbsp;&nbsp;<a href=\"${URL_SUBSCRIPTION}\" style=\"color: black;\">More "
                  "&gt;</a>");
        break;
    case 20:
        text = tr("Inheritance executed. &nbsp;&nbsp;&nbsp;<a href=\"${URL_INHERITANCE}\" style=\"color: "
                  "black;\">More &gt;</a>");
        break;
    case 21:
        text = tr("Account locked. &nbsp;&nbsp;&nbsp;<a href=\"${URL_SUPPORT}\" style=\"color: black;\">More "
                  "&gt;</a>");
        break;
    default:
        qDebug("LoginView::on_loginFailed: Unknown error: %d '%s'", code,
               qUtf8Printable(escapeNonPrintable(errmsg)));
        text = tr("Internal error. &nbsp;&nbsp;") + statusLink;
        break;
    }
    showProgress(text, isError);
    setUiState(state);
    // Disabling the fields during the attempt moved the focus on, to an
    // option box: the user retypes in the field.
    if (isVisible() && ui->loginFrame->isVisible())
        focusInputField();
}

void LoginView::loggedIn()
{
    setInputsEnabled(true);
    showProgress(tr("Logged in"), false);
    setUiState(LoginSuccessful);
    saveToSettings();
    init();
}

void LoginView::showProgress(const QString &msg, bool isError)
{
    qDebug("LoginView::showProgress: msg: '%s'", qUtf8Printable(escapeNonPrintable(msg)));
    ui->progressInfo->setText(msg);
    ui->progressInfo->setVisible(!msg.isEmpty());
    if (!msg.isEmpty()) {
        ui->progressInfo->setObjectName(isError ? QStringLiteral("progressInfoError") : QStringLiteral("progressInfo"));
        QStyle *style = ui->progressInfo->style();
        style->unpolish(ui->progressInfo);
        style->polish(ui->progressInfo);
    }
}

void LoginView::updateCapsLockState()
{
    ui->capsLockLabel->setVisible(CapsLockProbe::isCapsLockOn());
}

void LoginView::showEvent(QShowEvent *event)
{
    qDebug("LoginView::showEvent: show");
    focusInputField();
    capsLockTimer->start(kCapsLockIntervalMs);
    QFrame::showEvent(event);
}

void LoginView::hideEvent(QHideEvent *event)
{
    qDebug("LoginView::hideEvent: hide");
    capsLockTimer->stop();
    QFrame::hideEvent(event);
}

void LoginView::on_helpButton_clicked()
{
    const QString address = tr("${URL_HELP}");
    qDebug("Opening help: %s", qUtf8Printable(address));
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void LoginView::on_signupButton_clicked()
{
    QDesktopServices::openUrl(QUrl(tr("${URL_SIGNUP}"), QUrl::TolerantMode));
}
