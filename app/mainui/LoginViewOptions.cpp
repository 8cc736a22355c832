/*
 * Keeps the login form's option boxes, QSettings and the credential store in step, and decides
 * whether to log in without the user. The clicked handlers apply the dependencies between the
 * boxes: automatic login needs a remembered password, which needs a remembered name. The toggled
 * handlers write the resulting changes to the settings, and a setChecked from code reaches those
 * but not the clicked ones. on_readyForLogin leads to evAutoLogin, which looks at the boxes and
 * fields, so loadFromSettings has to fill them first. Passwords go to the credential store under
 * server prefix and user name, not into QSettings.
 */
#include "mainui/LoginView.h"

#include "core/ClientApplication.h"
#include "core/CredentialStore.h"
#include "core/ServerInfo.h"
#include "core/ServerList.h"
#include "ui_LoginView.h"

#include <QAction>
#include <QSettings>
#include <QtDebug>

#include <exception>

// The login view's remembered values, automatic login, option boxes and
// character codes.

namespace {

// A flag, whereas the key below it holds the name itself. The flags are removed when switched off,
// as a missing key reads back as false through toBool().
const char *const kSaveUsername = "account/save_username";
const char *const kSavedUsername = "account/saved_username";
const char *const kSavePassword = "account/save_password";
const char *const kAutoLogin = "app/auto_login";

} // namespace

// ActionsContextMenu makes Qt build the label's context menu from the actions added to it, so no
// menu object is needed. The slot is tied to triggered, which passes the new check state and is
// not emitted by setChecked from code.
void LoginView::createUsernameActions()
{
    usernameCharCodesAction = new QAction(tr("Show Character Codes"), this);
    usernameCharCodesAction->setCheckable(true);
    connect(usernameCharCodesAction, &QAction::triggered, this, &LoginView::on_toggleUsernameCharCodes);
    ui->usernameIconLabel->addAction(usernameCharCodesAction);
    ui->usernameIconLabel->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LoginView::createPasswordActions()
{
    passwordCleartextAction = new QAction(tr("Show Password"), this);
    passwordCleartextAction->setCheckable(true);
    connect(passwordCleartextAction, &QAction::triggered, this, &LoginView::on_togglePasswordCleartext);
    passwordCharCodesAction = new QAction(tr("Show Character Codes"), this);
    passwordCharCodesAction->setCheckable(true);
    connect(passwordCharCodesAction, &QAction::triggered, this, &LoginView::on_togglePasswordCharCodes);
    ui->passwordIconLabel->addAction(passwordCleartextAction);
    ui->passwordIconLabel->addAction(passwordCharCodesAction);
    ui->passwordIconLabel->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LoginView::createLoginOptionsAction()
{
    extendedOptionsAction = new QAction(tr("Extended login options"), this);
    extendedOptionsAction->setCheckable(true);
    connect(extendedOptionsAction, &QAction::triggered, this, &LoginView::on_toggleExtendedLoginOptions);
    ui->loginOptionsFrame->addAction(extendedOptionsAction);
    ui->loginOptionsFrame->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Gives a null string when there is no server list or no selection. Together with the user name
// the prefix is the key for the credential store, so the same name on two servers can have two
// passwords.
QString LoginView::selectedServerPrefix() const
{
    ServerInfo *server = serverList ? serverList->selectedServer() : nullptr;
    return server ? server->prefix() : QString();
}

void LoginView::loadFromSettings()
{
    // setChecked emits toggled at once. Without this flag, loading a stored "off" over a checked
    // password box would run its toggled handler and delete the stored password.
    loadingSettings = true;
    QSettings settings;
    const bool rememberUsername = settings.value(kSaveUsername).toBool();
    ui->rememberUsernameCheckBox->setChecked(rememberUsername);
    QString savedUsername;
    if (rememberUsername) {
        savedUsername = settings.value(kSavedUsername).toString();
        // An empty saved name leaves the text already in the field alone.
        if (!savedUsername.isEmpty())
            ui->usernameInput->setText(savedUsername);
    }
    const bool rememberPassword = settings.value(kSavePassword).toBool();
    ui->rememberPasswordCheckBox->setChecked(rememberPassword);
    // The password is looked up by name, so it is restored only if a name was restored as well.
    if (rememberUsername && !savedUsername.isEmpty() && rememberPassword) {
        const QString prefix = selectedServerPrefix();
        if (serverList && serverList->selectedServer()) {
            // A failing store must not end the load: an exception leaving here would keep
            // loadingSettings set, and the toggled handlers would then ignore the user's changes.
            try {
                ui->passwordInput->setText(credentialStore->loadPassword(prefix, savedUsername));
            } catch (const std::exception &e) {
                qWarning("Unable to restore saved password: %s", e.what());
            }
        } else {
            qDebug("LoginView::loadFromSettings: rememberPassword is off");
        }
    } else {
        qDebug("LoginView::loadFromSettings: rememberUsername: %s", rememberUsername ? "on" : "off");
    }
    ui->autoLoginAtStartCheckBox->setChecked(settings.value(kAutoLogin).toBool());
    updateMasterAutoLoginCheckBox();
    loadingSettings = false;
}

// Decides by the stored flags, not by the boxes; the toggled handlers have already brought the
// flags up to date.
void LoginView::saveToSettings()
{
    const QString username = ui->usernameInput->text();
    QSettings settings;
    const bool rememberUsername = settings.value(kSaveUsername).toBool();
    const bool keep = rememberUsername && !username.isEmpty();
    // Written in both cases, so a name from an earlier login does not outlive a login that is not
    // to be remembered. With the flag on and "anna" typed, "anna" is stored; with the flag off, an
    // empty string replaces it.
    settings.setValue(kSavedUsername, keep ? username : QString());
    if (!keep)
        return;
    const bool rememberPassword = settings.value(kSavePassword).toBool();
    const QString prefix = selectedServerPrefix();
    if (rememberPassword) {
        try {
            credentialStore->savePassword(prefix, username, ui->passwordInput->text());
        } catch (const std::exception &e) {
            qWarning("LoginView::saveToSettings: Failed to store password %s.", e.what());
        }
    } else {
        // With the flag off, a password kept earlier for this server and name is cleared at this
        // point too.
        try {
            credentialStore->removePassword(prefix, username);
        } catch (const std::exception &e) {
            qWarning("LoginView::saveToSettings: Failed to clear password %s.", e.what());
        }
    }
}

// Qt emits toggled before clicked, so the saved name is already gone from the settings here.
// Unchecking the password box still finds the entry to delete, because its handler takes the name
// from the input field.
void LoginView::on_rememberUsernameCheckBox_clicked(bool checked)
{
    if (!checked) {
        ui->rememberPasswordCheckBox->setChecked(false);
        ui->autoLoginAtStartCheckBox->setChecked(false);
    }
    updateMasterAutoLoginCheckBox();
}

void LoginView::on_rememberPasswordCheckBox_clicked(bool checked)
{
    // Checking pulls in the name, which the password depends on; unchecking drops automatic login,
    // which depends on the password.
    if (checked)
        ui->rememberUsernameCheckBox->setChecked(true);
    else
        ui->autoLoginAtStartCheckBox->setChecked(false);
    updateMasterAutoLoginCheckBox();
}

void LoginView::on_autoLoginAtStartCheckBox_clicked(bool checked)
{
    if (checked) {
        ui->rememberUsernameCheckBox->setChecked(true);
        ui->rememberPasswordCheckBox->setChecked(true);
    }
    updateMasterAutoLoginCheckBox();
}

void LoginView::on_rememberUsernameCheckBox_toggled(bool checked)
{
    if (loadingSettings)
        return;
    QSettings settings;
    if (checked) {
        settings.setValue(kSaveUsername, true);
    } else {
        settings.remove(kSaveUsername);
        settings.remove(kSavedUsername);
    }
}

void LoginView::on_rememberPasswordCheckBox_toggled(bool checked)
{
    if (loadingSettings)
        return;
    QSettings settings;
    if (checked) {
        // Only the flag is stored here. The password itself is written by saveToSettings.
        settings.setValue(kSavePassword, true);
        return;
    }
    settings.remove(kSavePassword);
    const QString username = ui->usernameInput->text();
    if (username.isEmpty())
        return;
    // The user's choice takes effect at once, not at the next login. A failure is logged and the
    // box stays unchecked.
    try {
        credentialStore->removePassword(selectedServerPrefix(), username);
    } catch (const std::exception &e) {
        qWarning("LoginView::on_rememberPasswordCheckBox_toggled: Failed to clear password %s.", e.what());
    }
}

void LoginView::on_autoLoginAtStartCheckBox_toggled(bool checked)
{
    if (loadingSettings)
        return;
    QSettings settings;
    if (checked)
        settings.setValue(kAutoLogin, true);
    else
        settings.remove(kAutoLogin);
}

// Sets the three boxes to one value; their toggled handlers do the saving, so switching off also
// deletes the stored name and password.
void LoginView::on_masterAutoLoginCheckBox_clicked(bool checked)
{
    // Showing PartiallyChecked turns tristate on in a QCheckBox. It is switched off again so that
    // the next click moves between on and off.
    ui->masterAutoLoginCheckBox->setTristate(false);
    ui->rememberUsernameCheckBox->setChecked(checked);
    ui->rememberPasswordCheckBox->setChecked(checked);
    ui->autoLoginAtStartCheckBox->setChecked(checked);
    // A click on the partly checked box would otherwise keep showing it partly checked.
    updateMasterAutoLoginCheckBox();
}

void LoginView::updateMasterAutoLoginCheckBox()
{
    // Counts the checked boxes: 0 gives unchecked, 3 gives checked, and 1 or 2 give partly
    // checked. With name and password remembered but no automatic login, n is 2.
    const int n = int(ui->rememberUsernameCheckBox->isChecked()) + int(ui->rememberPasswordCheckBox->isChecked())
                  + int(ui->autoLoginAtStartCheckBox->isChecked());
    ui->masterAutoLoginCheckBox->setCheckState(n == 0 ? Qt::Unchecked : (n == 3 ? Qt::Checked : Qt::PartiallyChecked));
}

void LoginView::on_readyForLogin()
{
    autoLoginAllowed = true;
    setEnabled(true);
    // An answer that arrives while a reset is running is noted in readyDuringReset and starts no
    // login. The view is enabled and autoLoginAllowed set even so.
    if (resetting > 0) {
        qDebug("LoginView::on_readyForLogin: answered after the view's reset");
        readyDuringReset = true;
        return;
    }
    evAutoLogin();
}

// Reads the form rather than the settings, so a name or password that could not be restored leaves
// its field empty and prevents the login. The application is told when no automatic login takes
// place.
void LoginView::evAutoLogin()
{
    if (autoLoginAllowed && ui->rememberUsernameCheckBox->isChecked() && !ui->usernameInput->text().isEmpty()
        && ui->rememberPasswordCheckBox->isChecked() && !ui->passwordInput->text().isEmpty()
        && ui->autoLoginAtStartCheckBox->isChecked()) {
        showStatusMessage(tr("Login automatically"));
        qDebug("LoginView::evAutoLogin: Try to login automatically");
        startOrProceedLogin();
    } else {
        showStatusMessage(QString());
        qDebug("LoginView::evAutoLogin: Do not login automatically");
        if (ClientApplication *app = ClientApplication::instance())
            app->automaticLoginDeclined();
    }
}

// Two hex digits for each byte, separated by blanks: "é" becomes "c3 a9".
QString LoginView::utf8CharCodes(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex(' '));
}

void LoginView::writeUsernameCharCodes()
{
    const QString text = ui->usernameInput->text();
    // The number in brackets is QString's size in UTF-16 units, not the byte count: "é" gives "[1]
    // UTF-8: c3 a9".
    ui->usernameCharCodesLabel->setText(
        QStringLiteral("[%1] UTF-8: ").arg(text.size()) + utf8CharCodes(text));
}

// The password's codes are as good as the password: written only while shown.
void LoginView::writePasswordCharCodes()
{
    // isHidden tests the frame's own hidden state, so the codes are also written when the frame is
    // shown but a parent is not yet visible.
    if (ui->passwordHelperFrame->isHidden())
        return;
    const QString text = ui->passwordInput->text();
    ui->passwordCharCodesLabel->setText(
        QStringLiteral("[%1] UTF-8: ").arg(text.size()) + utf8CharCodes(text));
}

void LoginView::on_toggleUsernameCharCodes(bool show)
{
    ui->usernameHelperFrame->setVisible(show);
}

void LoginView::on_togglePasswordCleartext(bool show)
{
    ui->passwordInput->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
}

void LoginView::on_togglePasswordCharCodes(bool show)
{
    // The frame is shown first, since writePasswordCharCodes returns early while it is hidden.
    // Hiding clears the label so that the codes do not stay in it.
    ui->passwordHelperFrame->setVisible(show);
    if (show)
        writePasswordCharCodes();
    else
        ui->passwordCharCodesLabel->clear();
}

// Hides the boxes without changing them: a checked option stays in force while out of sight.
void LoginView::on_toggleExtendedLoginOptions(bool show)
{
    qDebug("LoginView::on_toggleExtendedOptions: show: %s", show ? "true" : "false");
    ui->rememberUsernameCheckBox->setVisible(show);
    ui->rememberPasswordCheckBox->setVisible(show);
    ui->autoLoginAtStartCheckBox->setVisible(show);
}
