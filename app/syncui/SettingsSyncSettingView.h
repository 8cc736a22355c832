#pragma once

#include "syncui/ISettingsSyncSettingView.h"

#include "sync/ProgressInfo.h"

#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class IFileSystemDriverManager;
class MultiSyncher;
class QTimer;

namespace Ui {
class SettingsSyncSettingView;
}

// One synchronised folder in the folder list: its safe's picture, its name
// and one status line. A passive view: it listens to the scheduler and the
// drive manager and never starts or stops anything.
class SettingsSyncSettingView : public ISettingsSyncSettingView
{
    Q_OBJECT
public:
    enum class RowState { Idle = 0, Syncing = 1, Notice = 2, Error = 3 };

    // Everything the status line is decided on, so the decision is a value.
    struct StatusInput
    {
        bool localDirReadable = true;
        QString access;
        QDateTime expiryDate;
        int remoteState = 0;
        bool encrypted = false;
        int driveStatus = orbelin::daemon::api::NO_DAEMON;
        int activity = ProgressInfo::Activity_Idle;
        int actionsDone = 0;
        int actionsTotal = 0;
        QDateTime lastSync;
        QDateTime now;
    };
    struct Status
    {
        RowState state = RowState::Idle;
        QString text;
    };

    using Clock = std::function<QDateTime()>;

    static const int animationIntervalMs = 300;

    SettingsSyncSettingView(MultiSyncher *multiSyncher, IFileSystemDriverManager *driverManager,
                            const SyncSetting &setting, QWidget *parent = nullptr);
    ~SettingsSyncSettingView() override;

    static Status evaluateStatus(const StatusInput &input);
    // The name as rich text: names are escaped, the marker is markup.
    static QString nameText(const QString &displayName, bool encrypted, RowState state);
    // Safe name directly followed by the remote folder ("/" adds nothing).
    static QString displayNameOf(const SyncSetting &setting);

    // For tests: the time used for expiry and the last-sync stamp.
    void setClock(Clock clock);

public slots:
    void startSync(SyncSetting setting) override;
    void setDaemonStatus(SyncSetting settings, orbelin::daemon::api::status status) override;

private slots:
    void setSyncProgress(bool ok, ProgressInfo pi);
    void stopSync();
    void animateSpaceIcon();
    void showSkipped(SyncSetting other);

private:
    void updateStatus();

    Ui::SettingsSyncSettingView *form;
    MultiSyncher *multiSyncher;
    SyncSetting setting;
    int frameIndex = 0;
    int activity = ProgressInfo::Activity_Idle;
    int actionsDone = 0;
    int actionsTotal = 0;
    bool syncing = false;
    QDateTime lastSync;
    QString displayName;
    bool encrypted = false;
    int driveStatus = orbelin::daemon::api::NO_DAEMON;
    QList<QPixmap> syncingFrames;
    // One single-shot tick at a time; a child, so a deleted row takes it along.
    QTimer *animationTimer;
    Clock clock;
};
