#pragma once

#include "syncui/ISettingsSyncSettingView.h"

// A settings row that ignores runs and daemon states, for the views that
// list rows without the engine behind them.
class StubRow : public ISettingsSyncSettingView
{
public:
    using ISettingsSyncSettingView::ISettingsSyncSettingView;
    void startSync(SyncSetting) override {}
    void setDaemonStatus(SyncSetting, orbelin::daemon::api::status) override {}
};
