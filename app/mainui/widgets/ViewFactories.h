#pragma once

#include <functional>

class QWidget;
class IMainFileSafeView;
class IMainSettingsView;
class IPasswordsView;
class IFileSyncSettingsView;
class ISyncHistoryView;
class ISettingsSyncSettingView;
class SyncSetting;

// The view factories the main window makes at each login and hands to the
// views that place the pages; each created view belongs to its parent.
using MainFileSafeViewFactory = std::function<IMainFileSafeView *(QWidget *parent)>;
using MainSettingsViewFactory = std::function<IMainSettingsView *(QWidget *parent)>;
using PasswordsViewFactory = std::function<IPasswordsView *(QWidget *parent)>;
using FileSyncSettingsViewFactory = std::function<IFileSyncSettingsView *(QWidget *parent)>;
using SyncHistoryViewFactory = std::function<ISyncHistoryView *(QWidget *parent)>;
using SettingsSyncSettingViewFactory =
    std::function<ISettingsSyncSettingView *(const SyncSetting &setting, QWidget *parent)>;
