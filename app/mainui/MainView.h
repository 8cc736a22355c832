#pragma once

#include "mainui/widgets/IMainFileSafeView.h"
#include "mainui/widgets/ViewFactories.h"

#include <QFrame>

namespace Ui {
class MainView;
}

class AppLocations;
class LoginController;
class Storage;

// The main page while a user is logged in: the tab list on the left and the
// page of the selected tab on the right. One lives exactly as long as one
// session; it remembers the selected tab for the next.
class MainView : public QFrame
{
    Q_OBJECT
public:
    enum TabId { MAIN_TAB_PASSWORDS = 0, MAIN_TAB_FILESAFE = 1, MAIN_TAB_SETTINGS = 2 };
    Q_ENUM(TabId)

    MainView(AppLocations *appLocations, LoginController *loginController, Storage *storage,
             MainFileSafeViewFactory fileSafeViewFactory, MainSettingsViewFactory settingsViewFactory,
             PasswordsViewFactory passwordsViewFactory, QWidget *parent = nullptr);
    ~MainView() override;

    void selectTab(int tabId);
    void selectFileSafeTab(FILE_SAFE_TAB tab);

private slots:
    void on_switchToTab(int newTabId);
    void loggedOut();

private:
    Ui::MainView *ui;
    // The file-safe page is the one page every session has, so it is the
    // tab recorded when no valid selection was ever made.
    int currentTab = MAIN_TAB_FILESAFE;
    MainFileSafeViewFactory fileSafeViewFactory;
    MainSettingsViewFactory settingsViewFactory;
    PasswordsViewFactory passwordsViewFactory;
    IMainFileSafeView *fileSafeView = nullptr;
    Storage *storage;
    LoginController *loginController;
    AppLocations *appLocations;
};
