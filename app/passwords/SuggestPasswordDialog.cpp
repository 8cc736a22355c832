/*
 * Shows one generated password and replaces it whenever the kind, the slider, a check box or the
 * refresh button changes. All these signals end in generateNewPassword, which reads its settings
 * from the widgets. The line edit holds the only lasting copy of the password, so a caller must
 * fetch it through password() before the dialog is destroyed.
 */
#include "passwords/SuggestPasswordDialog.h"

#include "core/IAppStateSource.h"
#include "passwords/ClipboardSelection.h"

#include "ui_SuggestPasswordDialog.h"

SuggestPasswordDialog::SuggestPasswordDialog(QWidget *parent, IAppStateSource *appState,
                                             PasswordGenerator::ByteSource source)
    : QDialog(parent)
    , ui(new Ui::SuggestPasswordDialog)
    , generator(std::move(source))
{
    ui->setupUi(this);
    connect(ui->typeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SuggestPasswordDialog::on_pwdTypeIndexChanged);
    connect(ui->refreshBtn, &QPushButton::clicked, this, &SuggestPasswordDialog::generateNewPassword);
    connect(ui->lowercaseCheckBox, &QCheckBox::toggled, this, &SuggestPasswordDialog::generateNewPassword);
    connect(ui->specialCharsCheckBox, &QCheckBox::toggled, this, &SuggestPasswordDialog::generateNewPassword);
    connect(ui->numbersCheckBox, &QCheckBox::toggled, this, &SuggestPasswordDialog::generateNewPassword);
    connect(ui->pwdLengthSlider, &QSlider::valueChanged, this, &SuggestPasswordDialog::generateNewPassword);
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    if (appState)
        appState->onAppStateChanged(this, [this](AppState state) { applicationStateChanged(state); });

    // The connections stand: the first entry generates the first password.
    ui->typeComboBox->addItem(tr("Memorizable Password"));
    // The current index stays at 0 here, so this entry triggers no second generation.
    ui->typeComboBox->addItem(tr("Random Password"));
    adjustSize();
}

SuggestPasswordDialog::~SuggestPasswordDialog()
{
    // The text is read first because clearSelectionHolding needs it, and the blanks then overwrite
    // the field; both steps must come before the ui is deleted.
    const QString shown = ui->pwdLineEdit->text();
    clearSelectionHolding({shown});
    ui->pwdLineEdit->setText(QString(shown.size(), QLatin1Char(' ')));
    delete ui;
}

QString SuggestPasswordDialog::password() const
{
    return ui->pwdLineEdit->text();
}

void SuggestPasswordDialog::applicationStateChanged(AppState newStatus)
{
    // Logout ends the dialog like Cancel, so a caller sees a rejected result.
    if (newStatus == STATE_LOGGED_OUT)
        reject();
}

void SuggestPasswordDialog::on_pwdTypeIndexChanged(int index)
{
    ui->settingsContainerWidget->setVisible(index != 0);
    adjustSize();
    generateNewPassword();
}

void SuggestPasswordDialog::generateNewPassword()
{
    const QString previous = ui->pwdLineEdit->text();
    clearSelectionHolding({previous});
    QString password;
    // Index 0 takes no settings. For the random kind the lowercase box is passed inverted: ticked
    // gives false.
    if (ui->typeComboBox->currentIndex() == 0)
        password = generator.generateMemorizablePassword();
    else
        password = generator.generateRandomPassword(ui->pwdLengthSlider->value(), !ui->lowercaseCheckBox->isChecked(),
                                                    ui->specialCharsCheckBox->isChecked(),
                                                    ui->numbersCheckBox->isChecked());
    ui->pwdLineEdit->setText(password);
    ui->pwdStrengthIndicator->setPassword(password);
    // The label shows the slider's value, not the length of the generated text, and is refreshed
    // here because slider moves also arrive in this slot.
    ui->pwdLengthLabel->setText(QString::number(ui->pwdLengthSlider->value()));
    // No password when the random source failed: nothing to accept.
    ui->okButton->setEnabled(!password.isEmpty());
}
