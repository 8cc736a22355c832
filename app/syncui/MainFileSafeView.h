#pragma once

#include "mainui/IMainFileSafeView.h"
#include "mainui/ViewFactories.h"

class MultiSyncher;
class QTabWidget;
class Storage;

// The file-safe page (reduced form): the activity and folder sub-views and
// the Sync All / Cancel Sync buttons.
class MainFileSafeView : public IMainFileSafeView
{
    Q_OBJECT
public:
    MainFileSafeView(MultiSyncher *multiSyncher, Storage *storage, FileSyncSettingsViewFactory listFactory,
                     SyncHistoryViewFactory historyFactory, QWidget *parent = nullptr);

public slots:
    void setSelectedTab(FILE_SAFE_TAB tab) override;
    void cleanup() override;

private:
    QTabWidget *tabs;
};
