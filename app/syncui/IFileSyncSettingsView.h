/*
 * An abstract frame whose slots take the scheduler's start, finish and cancel events and whose
 * signals carry the user's requests the other way, so the page can wire up an implementation
 * without knowing its class.
 */
#pragma once

#include "sync/SyncAction.h"

#include <QFrame>
#include <QList>

// The list of sync settings as the file-safe page sees it.
class IFileSyncSettingsView : public QFrame
{
    Q_OBJECT
public:
    explicit IFileSyncSettingsView(QWidget *parent = nullptr)
        : QFrame(parent)
    {
    }
    ~IFileSyncSettingsView() override = default;

signals:
    void attentionCountChanged(int syncSettingsAttentionCount);
    void syncOneRequested(int syncSettingId);
    void cancelRequested();

public slots:
    virtual void on_syncStarted() = 0;
    virtual void syncFinished(int nDone, int nFailed, QList<SyncAction> executedSyncActions) = 0;
    virtual void syncCanceled() = 0;
    virtual void reloadSyncSettings() = 0;
};
