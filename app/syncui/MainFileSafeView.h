#pragma once

#include "mainui/widgets/IMainFileSafeView.h"
#include "mainui/widgets/ViewFactories.h"

class IFileSyncSettingsView;
class ISyncHistoryView;
class MultiSyncher;
class Storage;

namespace Ui {
class MainFileSafeView;
}

// The "File Safe" page: the activity and folder sub-tabs and the Sync All /
// Cancel Sync bar. It owns no data; it wires its sub-views to the scheduler
// and remembers the open sub-tab across logins.
class MainFileSafeView : public IMainFileSafeView
{
    Q_OBJECT
public:
    MainFileSafeView(MultiSyncher *multiSyncher, Storage *storage, FileSyncSettingsViewFactory listFactory,
                     SyncHistoryViewFactory historyFactory, QWidget *parent = nullptr);
    ~MainFileSafeView() override;

public slots:
    void setSelectedTab(FILE_SAFE_TAB tab) override;
    void cleanup() override;

private slots:
    void on_syncStarted();
    void on_syncFinished();

private:
    Ui::MainFileSafeView *form;
    Storage *storage;
    ISyncHistoryView *historyView;
    IFileSyncSettingsView *settingsListView;
};
