/*
 * Runs one form in three modes, chosen by the model's mode and applied to the widgets by
 * applyMode. The constructor loads the model into the fields; save() writes them back, validates
 * them and hands the model to the controller, whose reply closes the dialog or shows an error. The
 * full password lives in currentPassword, because in view mode the field may show only a shortened
 * text. Typing updates currentPassword through textChanged, while display changes go through
 * setPasswordFieldText, which keeps that signal silent.
 */
#include "passwords/CreateViewEditPasswordDialog.h"

#include "core/IAppStateSource.h"
#include "passwords/ClipboardSelection.h"
#include "passwords/PasswordController.h"
#include "passwords/PasswordViewModel.h"
#include "passwords/SuggestPasswordDialog.h"

#include "ui_CreateViewEditPasswordDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QtDebug>

namespace {

// A reply that arrives after the dialog is gone is dropped.
template<typename Dialog>
Callback<EmptyPasswordTO> boundTo(Dialog *dialog, void (Dialog::*handler)(const Result<EmptyPasswordTO> &))
{
    QPointer<Dialog> guarded(dialog);
    return [guarded, handler](const Result<EmptyPasswordTO> &result) {
        if (guarded)
            (guarded.data()->*handler)(result);
    };
}

} // namespace

CreateViewEditPasswordDialog::CreateViewEditPasswordDialog(PasswordController *controller, PasswordViewModel *model,
                                                           QWidget *parent, IAppStateSource *appState)
    : QDialog(parent, Qt::Sheet)
    , ui(new Ui::CreateViewEditPasswordDialog)
    , model(model)
    , controller(controller)
    , appState(appState)
{
    ui->setupUi(this);
    dividers = {ui->divider1, ui->divider2, ui->divider3, ui->divider4};
    ui->errorLabel->hide();
    ui->savingProgressBar->hide();
    ui->pwdEdit->setEchoMode(QLineEdit::Password);
    ui->titleEdit->setMaxLength(256);
    // The meter hides for an empty password but keeps its room, so the
    // fields below stay where they are while the user types.
    QSizePolicy meterPolicy = ui->pwdStrengthIndicator->sizePolicy();
    meterPolicy.setRetainSizeWhenHidden(true);
    ui->pwdStrengthIndicator->setSizePolicy(meterPolicy);

    ui->titleEdit->setText(model->title());
    ui->userEdit->setText(model->username());
    ui->pwdEdit->setText(model->password());
    // textChanged is not connected yet, so the handler is called by hand. It fills
    // currentPassword, from which applyMode() below sets the field again; without this call the
    // field would end up empty.
    on_pwdTextChanged(model->password());
    ui->urlEdit->setText(model->url());
    ui->commentEdit->setPlainText(model->comment());

    ui->titleEdit->setFocus();
    ui->errorLabel->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    ui->pwdStrengthIndicator->setPassword(model->password());

    connect(ui->showPwdCheckBox, &QCheckBox::toggled, this, &CreateViewEditPasswordDialog::on_showPwdToggled);
    connect(ui->suggestBtn, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::on_suggestPasswordClicked);
    connect(ui->saveButton, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::save);
    connect(ui->anotherButton, &QPushButton::clicked, this, [this]() {
        addAnother = true;
        save();
    });
    connect(ui->cancelButton, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::cancel);
    connect(ui->editButton, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::edit);
    connect(ui->pwdCopyBtn, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::copyPassword);
    connect(ui->urlOpenBtn, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::openUrl);
    connect(ui->userCopyBtn, &QPushButton::clicked, this, &CreateViewEditPasswordDialog::copyUsername);
    connect(ui->pwdEdit, &QLineEdit::textChanged, this, &CreateViewEditPasswordDialog::on_pwdTextChanged);
    if (appState)
        appState->onAppStateChanged(this, [this](AppState state) { applicationStateChanged(state); });
    applyMode();
}

CreateViewEditPasswordDialog::~CreateViewEditPasswordDialog()
{
    // Both texts are needed: in view mode the field may hold the shortened form, and a selection
    // reaching into its suffix is not part of the full password.
    clearSelectionHolding({currentPassword, ui->pwdEdit->text()});
    const int length = ui->pwdEdit->text().size();
    // Blocked so that the blanks do not run on_pwdTextChanged, which would put them into
    // currentPassword and update the strength meter during destruction.
    ui->pwdEdit->blockSignals(true);
    ui->pwdEdit->setText(QString(length, QLatin1Char(' ')));
    currentPassword.fill(QLatin1Char(' '));
    delete ui;
}

// Called by the constructor and again by edit(), so every property that differs between modes is
// set for each of them. A mode other than the three leaves the form as it is.
void CreateViewEditPasswordDialog::applyMode()
{
    const int mode = model->mode();
    if (mode != PasswordViewModel::View && mode != PasswordViewModel::Edit && mode != PasswordViewModel::Create)
        return;
    const bool view = mode == PasswordViewModel::View;
    if (view) {
        qDebug("Switch to view mode - truncated pwd");
        // The field becomes read-only in this mode, so the shortened text cannot be typed into and
        // taken for the password.
        setPasswordFieldText(truncatedPassword(currentPassword));
        setWindowTitle(tr("Password Entry"));
    } else if (mode == PasswordViewModel::Edit) {
        qDebug("Switch to edit mode - always full password");
        setPasswordFieldText(currentPassword);
        setWindowTitle(tr("Edit password"));
    } else {
        qDebug("Switch to create mode - always full password");
        setPasswordFieldText(currentPassword);
        setWindowTitle(tr("Add password"));
    }
    setDividersVisible(view);
    ui->userCopyBtn->setVisible(view);
    ui->pwdCopyBtn->setVisible(view);
    ui->urlOpenBtn->setVisible(view);
    ui->editButton->setVisible(view);
    ui->saveButton->setVisible(!view);
    ui->suggestBtn->setVisible(!view);
    ui->anotherButton->setVisible(mode == PasswordViewModel::Create);
    ui->titleEdit->setReadOnly(view);
    ui->userEdit->setReadOnly(view);
    ui->pwdEdit->setReadOnly(view);
    ui->urlEdit->setReadOnly(view);
    ui->commentEdit->setReadOnly(view);
    if (view) {
        // Takes the focus away from the title field, where the constructor put it.
        ui->titleLabel->setFocus();
    } else if (mode == PasswordViewModel::Edit) {
        ui->titleEdit->setFocus();
        ui->titleEdit->selectAll();
    }
}

void CreateViewEditPasswordDialog::setDividersVisible(bool visible)
{
    for (QFrame *divider : dividers)
        divider->setVisible(visible);
}

// Shows a text without touching currentPassword. With signals on, a shortened text would reach
// on_pwdTextChanged and later be saved as the password.
void CreateViewEditPasswordDialog::setPasswordFieldText(const QString &text)
{
    ui->pwdEdit->blockSignals(true);
    ui->pwdEdit->setText(text);
    ui->pwdEdit->blockSignals(false);
}

// Cuts the password one character at a time until it fits together with the suffix. With a field
// 200 pixels wide the limit is 180; if the suffix takes 90 and each character 10, a 30-character
// password keeps 8 characters (80 + 90 = 170), since 9 would reach the limit. When even the suffix
// is too wide, n ends at 0 and the suffix is returned alone.
QString CreateViewEditPasswordDialog::truncatedPassword(const QString &password) const
{
    const QFontMetrics metrics(ui->pwdEdit->font());
    const int limit = static_cast<int>(0.9 * ui->pwdEdit->width());
    if (metrics.horizontalAdvance(password) < limit)
        return password;
    const QString suffix = QStringLiteral("... (") + tr("truncated") + QLatin1Char(')');
    const int suffixWidth = metrics.horizontalAdvance(suffix);
    int n = password.size();
    while (n > 0 && metrics.horizontalAdvance(password.left(n)) + suffixWidth >= limit)
        --n;
    return password.left(n) + suffix;
}

// Showing refills the field from currentPassword, shortened in view mode only. Hiding changes just
// the echo mode and leaves the text in place. While editing, currentPassword follows each
// keystroke, so the refill loses no input, though setText moves the cursor to the end and drops
// the undo history.
void CreateViewEditPasswordDialog::on_showPwdToggled(bool value)
{
    const bool view = model->mode() == PasswordViewModel::View;
    qDebug("on_showPwdToggled(%s), viewmode: %s", value ? "true" : "false", view ? "viewmode" : "other");
    if (value) {
        ui->pwdEdit->setEchoMode(QLineEdit::Normal);
        if (view) {
            qDebug("Truncated if needed");
            setPasswordFieldText(truncatedPassword(currentPassword));
        } else {
            qDebug("Always full");
            setPasswordFieldText(currentPassword);
        }
    } else {
        ui->pwdEdit->setEchoMode(QLineEdit::Password);
    }
}

// The one place that changes currentPassword while the form is in use, both for typing and for a
// suggested password.
void CreateViewEditPasswordDialog::on_pwdTextChanged(QString newValue)
{
    ui->pwdStrengthIndicator->setVisible(!newValue.isEmpty());
    ui->pwdStrengthIndicator->setPassword(newValue);
    currentPassword = newValue;
}

void CreateViewEditPasswordDialog::writeFormToModel()
{
    model->setComment(ui->commentEdit->toPlainText());
    // Not read from the field: a logout can call this in view mode, when the field may hold the
    // shortened text.
    model->setPassword(currentPassword);
    model->setTitle(ui->titleEdit->text());
    model->setUrl(ui->urlEdit->text());
    model->setUsername(ui->userEdit->text());
}

// Only the title is required. Blanks alone count as empty, but the trimmed text serves just this
// check; the model gets the title as typed. The red border stays until a later check succeeds.
bool CreateViewEditPasswordDialog::validateInput()
{
    if (ui->titleEdit->text().trimmed().isEmpty()) {
        ui->titleEdit->setStyleSheet(QStringLiteral("border: 1px solid red"));
        return false;
    }
    ui->titleEdit->setStyleSheet(QString());
    return true;
}

// Switched on before a request and off only after a failure, since success closes the dialog.
// Cancel stays usable meanwhile, so a reply can find the dialog gone; boundTo handles that.
void CreateViewEditPasswordDialog::setSaving(bool saving)
{
    ui->savingProgressBar->setVisible(saving);
    // One press, one request: no second create while the first is in flight.
    ui->saveButton->setEnabled(!saving);
    ui->anotherButton->setEnabled(!saving);
}

void CreateViewEditPasswordDialog::save()
{
    // Written before the check, so the model holds the typed values even when the input is
    // refused.
    writeFormToModel();
    ui->errorLabel->hide();
    if (!validateInput()) {
        QMessageBox::critical(this, tr("Invalid Data"), tr("You entered invalid data"), QMessageBox::Ok);
        return;
    }
    setSaving(true);
    // Only Edit updates an existing entry; any other mode would create one. In view mode the save
    // button is hidden.
    if (model->mode() == PasswordViewModel::Edit)
        controller->updatePassword(*model, boundTo(this, &CreateViewEditPasswordDialog::on_passwordUpdated));
    else
        controller->createPassword(*model, boundTo(this, &CreateViewEditPasswordDialog::on_passwordCreated));
    // The controller reports a failed encryption through a zero timer, so that message appears
    // after this line and is not hidden by it.
    ui->errorLabel->hide();
}

void CreateViewEditPasswordDialog::on_passwordCreated(const Result<EmptyPasswordTO> &result)
{
    if (result.isOk()) {
        // Stored before accept(), so the model already carries the new id when the dialog
        // finishes.
        model->setPwdId(result.value().id());
        accept();
        return;
    }
    // The dialog stays open with its input, and the buttons work again for another try.
    setSaving(false);
    ui->errorLabel->setText(tr("Unable to save password"));
    ui->errorLabel->show();
    qCritical("Unable to save password: %s", qPrintable(result.errorMessage()));
}

void CreateViewEditPasswordDialog::on_passwordUpdated(const Result<EmptyPasswordTO> &result)
{
    if (result.isOk()) {
        model->setPwdId(result.value().id());
        accept();
        return;
    }
    setSaving(false);
    ui->errorLabel->setText(tr("Unable to edit password"));
    ui->errorLabel->show();
    qCritical("Unable to edit password: %s", qPrintable(result.errorMessage()));
}

void CreateViewEditPasswordDialog::cancel()
{
    reject();
}

// Switches the same dialog from viewing to editing. applyMode puts the full password back before
// it makes the field writable, so editing never starts from the shortened text.
void CreateViewEditPasswordDialog::edit()
{
    model->setMode(PasswordViewModel::Edit);
    applyMode();
}

void CreateViewEditPasswordDialog::copyPassword()
{
    if (model->password().isEmpty()) {
        QMessageBox::warning(this, tr("Unable to copy password"), tr("The Password field is empty!"), QMessageBox::Ok);
        return;
    }
    // Takes the password from the model, as the field may be shortened. The controller also starts
    // the timed clearing of the clipboard; the tooltip goes 50 pixels above the button's top edge.
    controller->copyPasswordToClipboard(model->password(), ui->pwdCopyBtn->mapToGlobal(QPoint(0, -50)));
}

void CreateViewEditPasswordDialog::copyUsername()
{
    if (model->username().isEmpty()) {
        QMessageBox::warning(this, tr("Unable to copy username"), tr("The Username field is empty!"), QMessageBox::Ok);
        return;
    }
    // Written directly, so the controller's timed clearing does not apply to the user name.
    QGuiApplication::clipboard()->setText(model->username(), QClipboard::Clipboard);
    controller->showTooltip(ui->userCopyBtn->mapToGlobal(QPoint(0, -50)), tr("Copied to clipboard"));
}

void CreateViewEditPasswordDialog::openUrl()
{
    if (model->url().isEmpty()) {
        QMessageBox::warning(this, tr("Unable to open address"), tr("The Web Address field is empty!"), QMessageBox::Ok);
        return;
    }
    controller->showTooltip(ui->urlOpenBtn->mapToGlobal(QPoint(0, -50)), tr("Opening Web Address in browser"));
    controller->openUrl(model->url());
}

void CreateViewEditPasswordDialog::on_suggestPasswordClicked()
{
    SuggestPasswordDialog suggest(this, appState);
    // Plain setText on purpose: textChanged must fire here so that currentPassword and the
    // strength meter take over the suggestion.
    if (suggest.exec() == QDialog::Accepted)
        ui->pwdEdit->setText(suggest.password());
}

void CreateViewEditPasswordDialog::applicationStateChanged(AppState newStatus)
{
    if (newStatus != STATE_LOGGED_OUT)
        return;
    // The flag and the model are set before reject(), because code waiting for the dialog may
    // continue as soon as it finishes.
    closedByLogout = true;
    writeFormToModel();
    reject();
}
