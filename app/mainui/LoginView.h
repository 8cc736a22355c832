#pragma once

#include "connection/ErrorCode.h"
#include "connection/ILoginRI.h"
#include "connection/TwoFactorMethod.h"

#include <QFrame>
#include <QMap>

class AppLocations;
class CredentialStore;
class LoginController;
class QAction;
class QRegExpValidator;
class QTimer;
class ServerList;

namespace Ui {
class LoginView;
}

// The login page: user name and password, the second factor (SMS code frame,
// the velto page, or the Kestrix method chosen by itself), remembered values
// and automatic login, progress and errors in one status line.
class LoginView : public QFrame
{
    Q_OBJECT
public:
    enum UiState {
        Initial = 0,
        EnterUsernamePassword_Invalid = 1,
        EnterUsernamePassword_Valid = 2,
        Wait4UsernamePasswordLoginResponse = 3,
        BadUsernamePasswordResponse = 4,
        EnterMtan_Invalid = 5,
        EnterMtan_Valid = 6,
        Wait4MtanResponse = 7,
        BadMtanResponse = 8,
        LoginFailed = 9,
        LoginSuccessful = 10
    };

    LoginView(AppLocations *appLocations, LoginController *loginController, CredentialStore *credentialStore,
              ServerList *serverList, QWidget *parent = nullptr);
    ~LoginView() override;

    void showProgress(const QString &msg, bool isError);
    void setLoginControlsEnabled(bool enable);

    UiState uiState() const { return _uiState; }
    static QString uiStateName(int state);
    static QString utf8CharCodes(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void init();
    void loggedIn();
    void on_readyForLogin();
    void displayTanChallenge(bool userError);
    void on_loginFailed(ErrorCode errcode, QString errmsg);
    void on_loginProgress(ILoginRI::Step loginStep);
    void setTwoFactorMethods(QMap<TwoFactorMethod, TwoFactorMethodState> supported2fa);
    void on_loginButton_clicked();
    void on_helpButton_clicked();
    void on_usernameInput_returnPressed();
    void on_usernameInput_textChanged(QString username);
    void on_passwordInput_returnPressed();
    void on_passwordInput_textChanged(QString password);
    void on_smsCodeInput_returnPressed();
    void on_smsCodeInput_textChanged(QString mtan);
    void on_cancelButton_clicked();
    void on_signupButton_clicked();
    void updateCapsLockState();

    void on_rememberUsernameCheckBox_clicked(bool checked);
    void on_rememberUsernameCheckBox_toggled(bool checked);
    void on_rememberPasswordCheckBox_clicked(bool checked);
    void on_rememberPasswordCheckBox_toggled(bool checked);
    void on_autoLoginAtStartCheckBox_clicked(bool checked);
    void on_autoLoginAtStartCheckBox_toggled(bool checked);
    void on_masterAutoLoginCheckBox_clicked(bool checked);
    void on_toggleUsernameCharCodes(bool show);
    void on_togglePasswordCleartext(bool show);
    void on_togglePasswordCharCodes(bool show);
    void on_toggleExtendedLoginOptions(bool show);

private:
    void setUiState(UiState state);
    void setInputsEnabled(bool enable);
    void showCredentialsFrame();
    void showSmsCodeFrame();
    void startOrProceedLogin();
    void onVeltoTanSent();
    void onTanMethodFailed(TwoFactorMethod method);
    void forgetSecondFactor();
    void focusInputField();
    bool isAwaitingSecondFactor() const;

    void createUsernameActions();
    void createPasswordActions();
    void createLoginOptionsAction();
    void loadFromSettings();
    void saveToSettings();
    void evAutoLogin();
    void updateMasterAutoLoginCheckBox();
    void writeUsernameCharCodes();
    void writePasswordCharCodes();
    QString selectedServerPrefix() const;
    static void showStatusMessage(const QString &text);

    AppLocations *appLocations;
    LoginController *loginController;
    CredentialStore *credentialStore;
    ServerList *serverList;
    Ui::LoginView *ui;
    UiState _uiState = Initial;
    bool loadingSettings = false;
    // init() may wait for the credential store and let the service's
    // confirmation in before the fields are filled: it is answered after.
    int resetting = 0;
    bool readyDuringReset = false;
    QTimer *capsLockTimer = nullptr;
    QMap<TwoFactorMethod, TwoFactorMethodState> twoFactorMethods;
    QAction *usernameCharCodesAction = nullptr;
    QAction *passwordCleartextAction = nullptr;
    QAction *passwordCharCodesAction = nullptr;
    QAction *extendedOptionsAction = nullptr;

    static int logins;
    static bool autoLoginAllowed;
};

// The status text of one login step; empty outside the known steps.
QString loginStepText(ILoginRI::Step loginStep);
