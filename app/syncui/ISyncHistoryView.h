/*
 * An abstract frame that takes progress, single results and cancellation through slots, so the
 * page can connect it to the scheduler and clear it without knowing how the history is kept.
 */
#pragma once

#include "sync/ProgressInfo.h"
#include "sync/SyncAction.h"

#include <QFrame>

// The sync history as the file-safe page sees it.
class ISyncHistoryView : public QFrame
{
    Q_OBJECT
public:
    explicit ISyncHistoryView(QWidget *parent = nullptr)
        : QFrame(parent)
    {
    }
    ~ISyncHistoryView() override = default;

public slots:
    virtual void on_syncCanceled() = 0;
    virtual void on_syncProgress(bool ok, ProgressInfo pi) = 0;
    virtual void on_syncExecutedOne(bool ok, QString msg, SyncAction sa) = 0;
    virtual void clear() = 0;
    virtual void updateModel() = 0;
};
