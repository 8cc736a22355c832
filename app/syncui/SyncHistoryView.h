#pragma once

#include "syncui/ISyncHistoryView.h"

class QListWidget;
class SyncHistoryDao;

// The sync history (reduced form): one line per executed action.
class SyncHistoryView : public ISyncHistoryView
{
    Q_OBJECT
public:
    SyncHistoryView(SyncHistoryDao *syncHistoryDao, QWidget *parent = nullptr);

public slots:
    void on_syncCanceled() override;
    void on_syncProgress(bool ok, ProgressInfo pi) override;
    void on_syncExecutedOne(bool ok, QString msg, SyncAction sa) override;
    void clear() override;
    void updateModel() override;

private:
    QListWidget *list;
};
