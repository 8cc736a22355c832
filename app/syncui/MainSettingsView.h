/*
 * Declares a settings page whose private slots each take one control's change and pass it on to be
 * stored. The static functions turn values and slider positions into texts or minutes without
 * touching a widget, so they can be called with no page built. The objects passed to the
 * constructor are borrowed and have to outlive the page.
 */
#pragma once

#include "mainui/widgets/IMainSettingsView.h"

class AppLocations;
class IFileSystemDriverManager;
class LoginController;
class MultiSyncher;
class PasswordController;
class WifiController;
class WifiSettingsDialog;

namespace Ui {
class MainSettingsView;
}

// The Settings tab: every control writes its setting at once; showing the
// page writes nothing.
class MainSettingsView : public IMainSettingsView
{
    Q_OBJECT
public:
    MainSettingsView(AppLocations *appLocations, MultiSyncher *multiSyncher, PasswordController *passwordController,
                     LoginController *loginController, WifiController *wifiController,
                     IFileSystemDriverManager *driverManager, QWidget *parent = nullptr);
    ~MainSettingsView() override;

    // The label texts for a stored value.
    static QString lockText(int minutes);
    static QString clipboardText(int seconds);
    static QString syncIntervalText(int minutes);
    // Unlike its neighbours, this takes a slider position, not a stored value.
    static int syncIntervalMinutes(int position);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_lockValueChanged(int value);
    void on_clipboardValueChanged(int value);
    void on_showPwdSafeChanged(bool enabled);
    void on_startMinimizedChanged(bool enabled);
    // Joined by name, so it must keep the exact spelling of the check box.
    void on_startOnSytemStartupCheckBox_stateChanged(int state);
    void on_checkUpdatesChanged(bool enabled);
    void on_decryptWhenOfflineChanged(bool enabled);
    void on_syncIntervalChanged(int value);
    void on_changeWifiButton_clicked();

private:
    void updatePwdSafeEnabledLabel(bool enabled);
    void showStoredChoices();

    Ui::MainSettingsView *ui;
    AppLocations *appLocations;
    PasswordController *passwordController;
    // May be null, which counts as logged out.
    LoginController *loginController;
    // May be null; a new interval is then only stored.
    MultiSyncher *multiSyncher;
    WifiSettingsDialog *wifiSettingsDialog;
    // May be null; the offline choice is then only stored.
    IFileSystemDriverManager *driverManager;
};
