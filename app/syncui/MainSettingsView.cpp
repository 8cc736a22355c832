/*
 * Runs the settings page: it loads the stored choices into the controls and writes each change the
 * user makes. Check boxes are filled at construction and again whenever the page is shown, sliders
 * only when it is shown. Because a slider signals changes made by code as well, it is blocked
 * while being filled and its label is set by hand. Changes go to QSettings, the configuration or
 * the password controller, and the scheduler and the driver manager are told directly where they
 * exist.
 */
#include "MainSettingsView.h"
#include "ui_MainSettingsView.h"

#include "connection/login/LoginController.h"
#include "core/AppLocations.h"
#include "core/ConfigurationManager.h"
#include "core/StartOnStartup.h"
#include "passwords/PasswordController.h"
#include "sync/IFileSystemDriverManager.h"
#include "sync/MultiSyncher.h"
#include "syncui/WifiSettingsDialog.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

MainSettingsView::MainSettingsView(AppLocations *appLocations, MultiSyncher *multiSyncher,
                                   PasswordController *passwordController, LoginController *loginController,
                                   WifiController *wifiController, IFileSystemDriverManager *driverManager,
                                   QWidget *parent)
    : IMainSettingsView(parent)
    , ui(new Ui::MainSettingsView)
    , appLocations(appLocations)
    , passwordController(passwordController)
    , loginController(loginController)
    , multiSyncher(multiSyncher)
    , driverManager(driverManager)
{
    // Besides building the widgets, this joins on_changeWifiButton_clicked() and the autostart
    // slot to their controls by object name. They have no connect() below, so renaming a slot or
    // its widget would silently cut the control off.
    ui->setupUi(this);
    // Style sheets address these by name; the slots were joined before.
    for (QWidget *w : {static_cast<QWidget *>(ui->generalSettingsTitleLabel), static_cast<QWidget *>(ui->pwdSafeSettingsTitleLabel)})
        w->setObjectName(QStringLiteral("sectionTitle"));
    for (QWidget *w : {static_cast<QWidget *>(ui->sectionGeneralSettings), static_cast<QWidget *>(ui->sectionPasswordSafe)})
        w->setObjectName(QStringLiteral("section"));
    for (QWidget *w : std::initializer_list<QWidget *>{ui->startMinimizedTitleLabel, ui->startOnSytemStartupLabel,
                                                       ui->checkUpdateLabel, ui->syncIntervalTitle,
                                                       ui->clipboardTitleLabel, ui->decryptWhenOfflineTitleLabel,
                                                       ui->lockTitleLabel, ui->autoUnlockLabel, ui->wifiSettingLabel})
        w->setObjectName(QStringLiteral("elementTitle"));
    for (QWidget *w : std::initializer_list<QWidget *>{ui->startMinimizedDescriptionLabel, ui->syncIntervalDescription,
                                                       ui->clipboardDescriptionLabel,
                                                       ui->decryptWhenOfflineDescriptionLabel})
        w->setObjectName(QStringLiteral("elementDescription"));

    if (appLocations->isVeltoBrand()) {
        ui->line->hide();
        ui->line_2->hide();
    }

    connect(ui->syncIntervalSlider, &QSlider::valueChanged, this, &MainSettingsView::on_syncIntervalChanged);
    connect(ui->lockSlider, &QSlider::valueChanged, this, &MainSettingsView::on_lockValueChanged);
    connect(ui->clipboardSlider, &QSlider::valueChanged, this, &MainSettingsView::on_clipboardValueChanged);

    connect(ui->showPwdSafeCheckbox, &QCheckBox::clicked, this, &MainSettingsView::on_showPwdSafeChanged);
    connect(ui->autoUnlockCheckbox, &QCheckBox::clicked, passwordController, &PasswordController::setAutoUnlock);
    connect(ui->startMinimizedCheckbox, &QCheckBox::clicked, this, &MainSettingsView::on_startMinimizedChanged);
    connect(ui->checkUpdateCheckbox, &QCheckBox::clicked, this, &MainSettingsView::on_checkUpdatesChanged);
    connect(ui->decryptWhenOfflineCheckbox, &QCheckBox::clicked, this, &MainSettingsView::on_decryptWhenOfflineChanged);
    // Fills only the check boxes; the sliders wait for showEvent().
    showStoredChoices();

    // Made once and parented to this page, so Qt deletes it along with the page.
    wifiSettingsDialog = new WifiSettingsDialog(wifiController, this, Qt::Sheet);
}

MainSettingsView::~MainSettingsView()
{
    delete ui;
}

// A negative number means never, matching the -1 that on_lockValueChanged() stores. 1 gives "1
// minute" and 5 gives "5 minutes".
QString MainSettingsView::lockText(int minutes)
{
    if (minutes < 0)
        return tr("Never lock automatically");
    return QStringLiteral("%1 %2").arg(minutes).arg(minutes > 1 ? tr("minutes") : tr("minute"));
}

QString MainSettingsView::clipboardText(int seconds)
{
    return QStringLiteral("%1 %2").arg(seconds).arg(seconds > 1 ? tr("seconds") : tr("second"));
}

// Position 0 means 5 minutes and every later one ten times its number: 1 gives 10, 6 gives 60.
// showEvent() reverses this by dividing by 10, which takes 5 back to 0 and 60 back to 6, so the
// two have to change together.
int MainSettingsView::syncIntervalMinutes(int position)
{
    return position == 0 ? 5 : position * 10;
}

// Splits the minutes into hours and a rest and leaves out a part that is zero: 90 gives "1 hour 30
// minutes", 120 gives "2 hours", 5 gives "5 minutes".
QString MainSettingsView::syncIntervalText(int minutes)
{
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    const QString hourWord = hours > 1 ? tr("hours") : tr("hour");
    const QString minuteWord = rest > 1 ? tr("minutes") : tr("minute");
    if (hours > 0 && rest > 0)
        return QStringLiteral("%1 %2 %3 %4").arg(hours).arg(hourWord).arg(rest).arg(minuteWord);
    if (hours > 0)
        return QStringLiteral("%1 %2").arg(hours).arg(hourWord);
    return QStringLiteral("%1 %2").arg(rest).arg(minuteWord);
}

void MainSettingsView::showStoredChoices()
{
    // The boxes other than autostart answer clicks only, so setting them writes nothing.
    const bool showPwdSafe = passwordController->isShowPwdSafe();
    ui->showPwdSafeCheckbox->setChecked(showPwdSafe);
    updatePwdSafeEnabledLabel(showPwdSafe);
    ui->autoUnlockCheckbox->setChecked(passwordController->isAutoUnlock());

    QSettings settings;
    // The fallbacks apply until the user first clicks the box: starting minimized is off and
    // checking for updates is on.
    ui->startMinimizedCheckbox->setChecked(settings.value(QStringLiteral("app/start_minimized"), false).toBool());
    ui->checkUpdateCheckbox->setChecked(settings.value(QStringLiteral("app/check_updates"), true).toBool());
    {
        // Showing the stored state is not a wish to change it.
        const QSignalBlocker blocker(ui->startOnSytemStartupCheckBox);
        ui->startOnSytemStartupCheckBox->setChecked(StartOnStartup::isEnabled());
    }

    ConfigurationManager *config = appLocations->config;
    // The feature value is only the fallback handed to the lookup of the user's own choice below,
    // and it falls back to false itself.
    const bool offlineDefault = config->getBool(QStringLiteral("feature/defaultDecryptWhenOffline"), false);
    ui->decryptWhenOfflineCheckbox->setChecked(config->getBool(QStringLiteral("app/decrypt_when_offline"), offlineDefault));
}

void MainSettingsView::showEvent(QShowEvent *event)
{
    IMainSettingsView::showEvent(event);
    // The wizard or the other pages may have changed what is stored since the last showing.
    showStoredChoices();

    // The sliders show what is stored, as near as their positions go, and each
    // label names the value of its slider's position; only a user's move writes.
    const int lockMinutes = passwordController->getLockMinutes();
    {
        // Unblocked, setValue() would reach on_lockValueChanged() and store the shown position as
        // if the user had chosen it.
        const QSignalBlocker blocker(ui->lockSlider);
        // The slider's last position means never. With a maximum of 60, for instance, a stored -1
        // goes to 60, and the label below turns 60 back into -1.
        ui->lockSlider->setValue(lockMinutes < 0 ? ui->lockSlider->maximum() : lockMinutes);
    }
    // Read back because setValue() clamps to the slider's range; the label then agrees with the
    // position.
    const int lockPosition = ui->lockSlider->value();
    ui->lockValueLabel->setText(lockText(lockPosition < ui->lockSlider->maximum() ? lockPosition : -1));

    {
        const QSignalBlocker blocker(ui->clipboardSlider);
        ui->clipboardSlider->setValue(passwordController->getClipboardTimeoutSeconds());
    }
    // The blocked slot did not update the label, so it is done here, from the clamped position and
    // not from the stored number.
    ui->clipboardValueLabel->setText(clipboardText(ui->clipboardSlider->value()));

    const int intervalMinutes = QSettings().value(QStringLiteral("app/sync_interval_minutes"), 5).toInt();
    {
        const QSignalBlocker blocker(ui->syncIntervalSlider);
        // Integer division rounds down to a position: a stored 25 goes to 2 and is shown as 20
        // minutes, yet 25 stays stored until the user moves the slider.
        ui->syncIntervalSlider->setValue(intervalMinutes / 10);
    }
    ui->syncIntervalValue->setText(syncIntervalText(syncIntervalMinutes(ui->syncIntervalSlider->value())));
}

// Positions below the maximum are minutes and are stored as they are; the maximum is stored as -1.
// The label follows the same split, so text and stored value cannot drift apart.
void MainSettingsView::on_lockValueChanged(int value)
{
    if (value >= 0 && value < ui->lockSlider->maximum()) {
        ui->lockValueLabel->setText(lockText(value));
        passwordController->setLockMinutes(ui->lockSlider->value());
    } else {
        ui->lockValueLabel->setText(lockText(-1));
        passwordController->setLockMinutes(-1);
    }
}

// Here the position is the number of seconds itself, with no conversion and no position for never.
void MainSettingsView::on_clipboardValueChanged(int value)
{
    ui->clipboardValueLabel->setText(clipboardText(value));
    passwordController->setClipboardTimeoutSeconds(ui->clipboardSlider->value());
}

void MainSettingsView::on_syncIntervalChanged(int value)
{
    const int minutes = syncIntervalMinutes(value);
    ui->syncIntervalValue->setText(syncIntervalText(minutes));
    // Stored in minutes, not as a slider position, because showEvent() converts it back. Without a
    // scheduler the choice is still stored; with one, the new interval is passed on at once.
    QSettings().setValue(QStringLiteral("app/sync_interval_minutes"), minutes);
    if (multiSyncher)
        multiSyncher->setSyncTimer(minutes);
}

void MainSettingsView::updatePwdSafeEnabledLabel(bool enabled)
{
    ui->pwdSafeEnabledLabel->setText(enabled ? tr("Activated") : tr("Disabled"));
}

// With nobody logged in the choice is stored straight away. Otherwise it takes a logout, so the
// user is asked first and nothing is stored unless they agree.
void MainSettingsView::on_showPwdSafeChanged(bool enabled)
{
    if (!loginController || !loginController->isLoggedIn()) {
        passwordController->setShowPwdSafe(enabled);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Logout"),
                    tr("A logout is necessary to %1 Password Safe").arg(enabled ? tr("enable") : tr("disable")),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("Logout"));
    if (box.exec() == QMessageBox::Ok) {
        // Stored before doLogout(), so anything the logout sets off already finds the new choice.
        passwordController->setShowPwdSafe(enabled);
        updatePwdSafeEnabledLabel(enabled);
        loginController->doLogout();
    } else {
        // The click has already flipped the box, so declining flips it back. setChecked() does not
        // raise clicked(), so the question is not asked a second time.
        ui->showPwdSafeCheckbox->setChecked(!enabled);
    }
}

void MainSettingsView::on_startMinimizedChanged(bool enabled)
{
    QSettings().setValue(QStringLiteral("app/start_minimized"), enabled);
}

void MainSettingsView::on_checkUpdatesChanged(bool enabled)
{
    QSettings().setValue(QStringLiteral("app/check_updates"), enabled);
}

// This box reacts to its state and not to clicks, so code that sets it has to block its signals.
// Both calls report whether the change took hold; a partial or unknown state is logged and changes
// nothing.
void MainSettingsView::on_startOnSytemStartupCheckBox_stateChanged(int state)
{
    qDebug("MainSettingsView::on_startOnSytemStartupCheckBox_stateChanged: state: %d", state);
    bool holds = true;
    if (state == Qt::Unchecked) {
        holds = StartOnStartup::disable();
    } else if (state == Qt::Checked) {
        holds = StartOnStartup::enable();
    } else if (state == Qt::PartiallyChecked) {
        qWarning("MainSettingsView::on_startOnSytemStartupCheckBox_stateChanged: Unexpected state: PartiallyChecked");
        return;
    } else {
        qWarning("MainSettingsView::on_startOnSytemStartupCheckBox_stateChanged: Unexpected state: %d", state);
        return;
    }
    if (!holds) {
        // The box shows what is in effect, not the wish that failed.
        const QSignalBlocker blocker(ui->startOnSytemStartupCheckBox);
        // Unblocked, this would enter the slot again and attempt the opposite change: after a
        // failed disable(), re-checking the box would call enable().
        ui->startOnSytemStartupCheckBox->setChecked(StartOnStartup::isEnabled());
    }
}

// The choice is stored even when there is no driver manager; if there is one, it is told at once
// as well.
void MainSettingsView::on_decryptWhenOfflineChanged(bool enabled)
{
    appLocations->config->setBool(QStringLiteral("app/decrypt_when_offline"), enabled);
    if (driverManager)
        driverManager->setDecryptWhenOffline(enabled);
}

void MainSettingsView::on_changeWifiButton_clicked()
{
    // show() returns immediately, so the page does not wait for the dialog, and the same dialog is
    // used each time.
    wifiSettingsDialog->show();
}
