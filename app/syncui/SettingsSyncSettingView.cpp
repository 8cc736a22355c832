/*
 * Keeps one row of the folder list in step with its sync setting. Signals from the scheduler and
 * the drive manager change a few fields, and updateStatus then gathers them into a StatusInput,
 * lets the static evaluateStatus choose state and text, and derives style class, icon and name
 * from the answer. Progress is listened to only from the start of this row's own setting until the
 * next stopSync. While the syncing flag is set, a single-shot timer that restarts itself turns the
 * icon.
 */
#include "syncui/SettingsSyncSettingView.h"
#include "ui_SettingsSyncSettingView.h"

#include "mainui/widgets/StyleClass.h"
#include "sync/IFileSystemDriverManager.h"
#include "sync/MultiSyncher.h"
#include "sync/SyncPercent.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QLocale>
#include <QTimer>

namespace api = orbelin::daemon::api;

namespace {
const char *const syncingClass = "syncing";
const char *const errorClass = "error";

// A queued signal needs its argument types known by name, so they are registered before the
// constructor connects anything. Each new row repeats this, which only finds the types already
// registered.
void registerRowTypes()
{
    qRegisterMetaType<SyncSetting>("SyncSetting");
    qRegisterMetaType<ProgressInfo>("ProgressInfo");
    qRegisterMetaType<SyncAction>("SyncAction");
    qRegisterMetaType<QList<SyncAction>>("QList<SyncAction>");
    qRegisterMetaType<api::status>("orbelin::daemon::api::status");
}
} // namespace

// Either manager may be null; its connections are then left out. The setting is copied, so the row
// keeps the values it was built with, apart from lastSync, which has its own field and moves on
// after each run.
SettingsSyncSettingView::SettingsSyncSettingView(MultiSyncher *multiSyncher, IFileSystemDriverManager *driverManager,
                                                 const SyncSetting &setting, QWidget *parent)
    : ISettingsSyncSettingView(parent)
    , form(new Ui::SettingsSyncSettingView)
    , multiSyncher(multiSyncher)
    , setting(setting)
    , lastSync(setting.lastSync())
    , displayName(displayNameOf(setting))
    , encrypted(setting.encryption() != 0)
    , animationTimer(new QTimer(this))
    , clock([] { return QDateTime::currentDateTime(); })
{
    registerRowTypes();
    // Asked for once here, because the signal connected below brings only what is emitted from
    // then on. Without a manager the status is NO_DAEMON, an error for encrypted settings only.
    driveStatus = driverManager ? driverManager->daemonStatus(setting) : api::NO_DAEMON;
    if (multiSyncher) {
        connect(multiSyncher, &MultiSyncher::startSyncSafe, this, &ISettingsSyncSettingView::startSync);
        connect(multiSyncher, &MultiSyncher::syncSettingSkipped, this, &SettingsSyncSettingView::showSkipped);
    }
    if (driverManager)
        connect(driverManager, &IFileSystemDriverManager::daemonStatusChanged, this,
                &ISettingsSyncSettingView::setDaemonStatus);
    form->setupUi(this);
    // The name is built as rich text (the bold marker); the names in it are escaped.
    form->fileSpaceName->setTextFormat(Qt::RichText);
    form->detailsLabel->setTextFormat(Qt::PlainText);
    syncingFrames = spaceSyncingIcons(setting.safeType());
    // Single-shot, so every further frame has to be asked for by animateSpaceIcon; the animation
    // ends by itself once that method returns early.
    animationTimer->setSingleShot(true);
    animationTimer->setInterval(animationIntervalMs);
    connect(animationTimer, &QTimer::timeout, this, &SettingsSyncSettingView::animateSpaceIcon);
    // Comes last because it writes to the form's labels and reads driveStatus and the clock.
    updateStatus();
}

SettingsSyncSettingView::~SettingsSyncSettingView()
{
    delete form;
}

// The status is worked out again at once, since the new clock can put the expiry date on the other
// side of now.
void SettingsSyncSettingView::setClock(Clock newClock)
{
    clock = std::move(newClock);
    updateStatus();
}

// A safe "Team" with the remote folder "/docs" becomes "Team/docs"; no separator is added, the
// folder's own slash serves as one.
QString SettingsSyncSettingView::displayNameOf(const SyncSetting &setting)
{
    if (setting.remoteDir() == QLatin1String("/"))
        return setting.safeName();
    return setting.safeName() + setting.remoteDir();
}

// The first check that matches decides, so the order is a ranking: folder and access problems hide
// the drive's state, and the drive's state hides sync progress. A row whose drive is STARTING
// shows the setup notice even while its activity says that actions are processed.
SettingsSyncSettingView::Status SettingsSyncSettingView::evaluateStatus(const StatusInput &in)
{
    const auto error = [](const QString &text) { return Status{RowState::Error, text}; };
    const auto notice = [](const QString &text) { return Status{RowState::Notice, text}; };
    const auto syncingText = [](const QString &text) { return Status{RowState::Syncing, text}; };

    if (!in.localDirReadable)
        return error(tr("Local folder does not exist anymore"));
    if (!in.access.contains(QLatin1Char('r')))
        return error(tr("Insufficient permissions"));
    // Strictly earlier: a space that expires exactly now still passes.
    if (in.expiryDate < in.now)
        return error(tr("${SERVICE_NAME} space is expired."));
    if (in.remoteState != 0)
        return error(tr("${SERVICE_NAME} space does not exist anymore."));

    // Only RUNNING, or NO_DAEMON on an unencrypted setting, goes on to the activity below; every
    // other value returns here.
    switch (in.driveStatus) {
    case api::STOPPED:
        return notice(tr("Encryption stopped"));
    case api::STARTING:
        return notice(tr("Setting up encryption ..."));
    case api::EXECUTABLE_NOT_FOUND:
        return error(tr("Encryption component missing, please reinstall"));
    // On this platform: /dev/fuse missing, libfuse too old.
    case api::DRIVER_INSTALL_ERROR:
        return error(tr("Encryption library missing, please reinstall"));
    case api::DRIVER_VERSION_ERROR:
        return error(tr("Encryption library out-of-date, please reinstall"));
    case api::DRIVER_BLOCKED:
        return error(tr("Cannot run - Update \"Security & Privacy\" in \"System Preferences\""));
    case api::RUNNING:
        break;
    // A missing daemon is normal for a plain folder, but an encrypted one cannot work without it.
    case api::NO_DAEMON:
        if (in.encrypted)
            return error(tr("Unable to set up encryption (error %1).").arg(in.driveStatus));
        break;
    default:
        return error(tr("Unable to set up encryption (error %1).").arg(in.driveStatus));
    }

    switch (in.activity) {
    case ProgressInfo::Activity_Idle:
        return Status{RowState::Idle, in.lastSync.isNull()
                                          ? QStringLiteral("-")
                                          : QLocale::system().toString(in.lastSync, QLocale::ShortFormat)};
    case ProgressInfo::Activity_GetRemoteObjects_Started:
    case ProgressInfo::Activity_GetRemoteObjects_Finished:
        return syncingText(tr("Get remote status ..."));
    case ProgressInfo::Activity_CollectStatusInfo_Started:
    case ProgressInfo::Activity_CollectStatusInfo_Progress:
    case ProgressInfo::Activity_CollectStatusInfo_Finished:
        return syncingText(tr("Collect status info ..."));
    case ProgressInfo::Activity_BuildSyncActions_Started:
    case ProgressInfo::Activity_BuildSyncActions_Progress:
    case ProgressInfo::Activity_BuildSyncActions_Finished:
        return syncingText(tr("Build sync actions ..."));
    case ProgressInfo::Activity_ProcessSyncActions_Started:
    case ProgressInfo::Activity_ProcessSyncActions_Progress:
        // Without a total there is nothing to take a percentage of, so the text goes without one.
        if (in.actionsTotal > 0)
            return syncingText(tr("Process sync actions ... (%1%)").arg(syncPercent(in.actionsDone, in.actionsTotal)));
        return syncingText(tr("Process sync actions ..."));
    default:
        return error(tr("Sync error (%1)").arg(in.activity));
    }
}

// The marker is left out for Notice and Error. Escaping comes before the marker is added, so a
// safe called "a<b" reads as typed while the marker stays bold.
QString SettingsSyncSettingView::nameText(const QString &displayName, bool encrypted, RowState state)
{
    // Names come from the service and the disk: text, never markup.
    const QString escaped = displayName.toHtmlEscaped();
    if (encrypted && (state == RowState::Idle || state == RowState::Syncing))
        return tr("%1 <b>(encrypted)</b>").arg(escaped);
    return escaped;
}

// Reached for every setting that starts, not just this one. Progress handling does not check whose
// run it belongs to, so the row connects to it only while its own setting runs.
void SettingsSyncSettingView::startSync(SyncSetting other)
{
    if (other.id() != setting.id()) {
        // One setting runs at a time: another's start ends this row's run.
        stopSync();
        return;
    }
    // A second start without a stop in between would otherwise connect twice, and each progress
    // signal would be handled twice.
    connect(multiSyncher, &MultiSyncher::syncProgress, this, &SettingsSyncSettingView::setSyncProgress,
            Qt::UniqueConnection);
    connect(multiSyncher, &MultiSyncher::syncCanceled, this, &SettingsSyncSettingView::stopSync,
            Qt::UniqueConnection);
    connect(multiSyncher, &MultiSyncher::syncFinished, this, &SettingsSyncSettingView::stopSync,
            Qt::UniqueConnection);
    syncing = true;
    updateStatus();
    // After updateStatus, which sets the still picture and would cover the first frame; after
    // syncing is set, or it would return at once.
    animateSpaceIcon();
}

void SettingsSyncSettingView::setDaemonStatus(SyncSetting other, orbelin::daemon::api::status status)
{
    if (other.id() != setting.id())
        return;
    driveStatus = status;
    updateStatus();
}

void SettingsSyncSettingView::showSkipped(SyncSetting other)
{
    // The run passed this folder by (it vanished): the status line says why,
    // instead of the time of a sync that did not happen.
    if (other.id() == setting.id())
        updateStatus();
}

void SettingsSyncSettingView::setSyncProgress(bool, ProgressInfo pi)
{
    // Progress already queued when the row stopped can still arrive after the disconnect. Without
    // this check it would set an activity again, and the row would look busy with no stop to
    // follow.
    if (!syncing)
        return;
    activity = pi.activity;
    actionsDone = pi.processed;
    actionsTotal = pi.total;
    updateStatus();
}

// Ends a run whether it finished, was canceled or gave way to another setting. On a row that was
// not running it only resets and redraws.
void SettingsSyncSettingView::stopSync()
{
    if (multiSyncher) {
        disconnect(multiSyncher, &MultiSyncher::syncProgress, this, &SettingsSyncSettingView::setSyncProgress);
        disconnect(multiSyncher, &MultiSyncher::syncCanceled, this, &SettingsSyncSettingView::stopSync);
        disconnect(multiSyncher, &MultiSyncher::syncFinished, this, &SettingsSyncSettingView::stopSync);
    }
    // Only a row that ran gets a new time: every other row's start reaches
    // here too, and queued or skipped folders did not sync.
    if (syncing)
        lastSync = clock();
    frameIndex = 0;
    syncing = false;
    // The action counts may keep their old values, since evaluateStatus reads them only for the
    // processing activities.
    activity = ProgressInfo::Activity_Idle;
    animationTimer->stop();
    updateStatus();
}

// Shows the next frame and books the following tick. The empty check also keeps the modulo below
// from dividing by zero.
void SettingsSyncSettingView::animateSpaceIcon()
{
    if (!syncing || syncingFrames.isEmpty())
        return;
    // Advances before showing: with three frames a run shows 1, 2, 0, 1 and so on.
    frameIndex = (frameIndex + 1) % syncingFrames.size();
    form->fileSpaceIcon->setPixmap(syncingFrames.at(frameIndex));
    animationTimer->start();
}

// The single place that draws the row; call it after changing any field it reads. The Syncing
// state comes from the activity, not from the syncing flag.
void SettingsSyncSettingView::updateStatus()
{
    // Both classes go first, so a row never carries the two together; Idle and Notice rows end up
    // with neither.
    removeStyleClass(this, QLatin1String(syncingClass));
    removeStyleClass(this, QLatin1String(errorClass));

    StatusInput in;
    in.localDirReadable = setting.isLocalDirReadable();
    in.access = setting.access();
    in.expiryDate = setting.expiryDate();
    in.remoteState = setting.remoteState();
    in.encrypted = encrypted;
    in.driveStatus = driveStatus;
    in.activity = activity;
    in.actionsDone = actionsDone;
    in.actionsTotal = actionsTotal;
    in.lastSync = lastSync;
    in.now = clock();
    const Status status = evaluateStatus(in);

    QString pictureType = setting.safeType();
    const bool automatic = setting.mode() == 0;
    if (status.state == RowState::Syncing) {
        addStyleClass(this, QLatin1String(syncingClass));
    } else if (status.state == RowState::Error) {
        addStyleClass(this, QLatin1String(errorClass));
        // Not a type that spaceIcon has a picture for, so it falls back to the attention icon.
        pictureType = QStringLiteral("warning");
    }
    form->fileSpaceIcon->setPixmap(spaceIcon(pictureType, automatic, SyncSize));
    form->detailsLabel->setText(status.text);
    form->fileSpaceName->setText(nameText(displayName, encrypted, status.state));
}
