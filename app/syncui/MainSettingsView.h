#pragma once

#include "mainui/IMainSettingsView.h"

class AppLocations;
class IFileSystemDriverManager;
class LoginController;
class MultiSyncher;
class PasswordController;
class WifiController;

// The general settings page (reduced form).
class MainSettingsView : public IMainSettingsView
{
    Q_OBJECT
public:
    MainSettingsView(AppLocations *appLocations, MultiSyncher *multiSyncher, PasswordController *passwordController,
                     LoginController *loginController, WifiController *wifiController,
                     IFileSystemDriverManager *driverManager, QWidget *parent = nullptr);
};
