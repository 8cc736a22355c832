/*
 * Shows the file safe, the phase and the current item of a running sync, and the time of the last
 * finished run otherwise. Each progress report first updates the stored phase and detail texts,
 * then the labels. The full progress text doubles as a marker: only while the status label and its
 * tooltip both equal it may a resize or a queued check shorten the label. Other messages therefore
 * clear the tooltip through clearFileSafe.
 */
#include "mainui/StatusBarView.h"

#include "ui_StatusBarView.h"

#include "connection/R9Session.h"
#include "database/SyncHistoryDao.h"
#include "mainui/FeaturesUtil.h"
#include "mainui/widgets/StyleClass.h"
#include "sync/SyncAction.h"
#include "sync/SyncPercent.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QLocale>
#include <QMouseEvent>

namespace {

// Five presses with Alt held, within two seconds.
const int hiddenPresses = 5;
const int hiddenWindowMs = 2000;

// The total picks the unit for both numbers, and division drops fractions. With 1572864 of
// 20971520 bytes the result is "1 of 20 MB"; a total of exactly 10485760 is still shown in KB, and
// one below 1024 bytes as 0 KB.
QString transferSize(qint64 done, qint64 total)
{
    const QLocale locale = QLocale::system();
    if (total > 10485760)
        return StatusBarView::tr(" (%1 of %2 MB)")
            .arg(locale.toString(done / 1048576), locale.toString(total / 1048576));
    return StatusBarView::tr(" (%1 of %2 KB)").arg(locale.toString(done / 1024), locale.toString(total / 1024));
}

} // namespace

StatusBarView::StatusBarView(SyncHistoryDao *syncHistoryDao, QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::StatusBarView)
    , syncHistoryDao(syncHistoryDao)
{
    ui->setupUi(this);
    ui->statusLabel->setText(QString());
    addStyleClass(ui->sslWarningLabel, QStringLiteral("error"));
    // The label may get less than its text: a transfer's detail gives way.
    ui->statusLabel->setMinimumWidth(1);
    // Layout changes resize the label without a new progress report, so its resize events are
    // watched here.
    ui->statusLabel->installEventFilter(this);
    clearFileSafe();
    featuresUtil = new FeaturesUtil(hiddenPresses, hiddenWindowMs, Qt::AltModifier, this);
    connect(featuresUtil, &FeaturesUtil::triggered, this, &StatusBarView::on_hiddenFeatureTriggered,
            Qt::UniqueConnection);
}

StatusBarView::~StatusBarView()
{
    delete ui;
}

// Emptying the tooltip also ends progress display: eventFilter no longer recognises the label as
// showing progress, though progressText keeps its last value.
void StatusBarView::clearFileSafe()
{
    ui->lblFileSafeName->setText(QString());
    ui->fileSafeIcon->setPixmap(QPixmap());
    ui->statusLabel->setToolTip(QString());
}

// Reads the history at each call. Without a finished run the result is empty, and callers then
// blank the status label instead of showing a prefix with no time.
QString StatusBarView::lastFinishedRunTime() const
{
    const SyncHistoryEntry last = syncHistoryDao->getFinishedSyncs();
    if (last.isNull())
        return QString();
    return QLocale::system().toString(last.endTime(), QLocale::ShortFormat);
}

void StatusBarView::on_syncProgress(bool, ProgressInfo pi)
{
    const int activity = pi.activity;
    // This first pass only updates the phase; activities without a case keep the previous one. It
    // must run before the syncing text is put together below.
    switch (activity) {
    case ProgressInfo::Activity_Idle:
        phaseText.clear();
        break;
    case ProgressInfo::Activity_GetRemoteObjects_Started:
    case ProgressInfo::Activity_GetRemoteObjects_Finished:
        phaseText = tr("(2/5)");
        break;
    case ProgressInfo::Activity_CollectStatusInfo_Started:
    case ProgressInfo::Activity_CollectStatusInfo_Progress:
    case ProgressInfo::Activity_CollectStatusInfo_Finished:
        phaseText = tr("(3/5)");
        break;
    case ProgressInfo::Activity_BuildSyncActions_Started:
    case ProgressInfo::Activity_BuildSyncActions_Progress:
    case ProgressInfo::Activity_BuildSyncActions_Finished:
        phaseText = tr("(4/5)");
        break;
    case ProgressInfo::Activity_ProcessSyncActions_Started:
    case ProgressInfo::Activity_ProcessSyncActions_Progress:
        // With no actions the total is zero, and the phase goes without a percentage.
        phaseText = pi.total > 0 ? tr("(5/5; %1%)").arg(runningSyncPercent(pi.processed, pi.total)) : tr("(5/5)");
        break;
    default:
        break;
    }

    // The detail belongs to a single report and must not carry over into the next phase.
    detailText.clear();
    if (activity == ProgressInfo::Activity_ProcessSyncActions_Progress) {
        detailText = QStringLiteral("%1: %2").arg(pi.actionTypeName, pi.itemName);
        // Byte counts are added for transfers only; other actions show just their type and item.
        if (SyncAction::isTransfer(pi.actionType))
            detailText += transferSize(pi.bytesTransferred, pi.bytesToTransfer);
    }

    const QString syncing = tr("Syncing") + QStringLiteral("  ") + phaseText;
    // Idle clears the safe but leaves the status text, so a closing message stays readable.
    switch (activity) {
    case ProgressInfo::Activity_Idle:
        clearFileSafe();
        break;
    // Both activities carry the safe's name and icon to the bar; the other phases change only the
    // status text.
    case ProgressInfo::Activity_GetRemoteObjects_Started:
    case ProgressInfo::Activity_CollectStatusInfo_Finished:
        ui->lblFileSafeName->setText(pi.safeName);
        ui->fileSafeIcon->setPixmap(spaceIcon(pi.safeType, false, Small));
        ui->statusLabel->setText(syncing);
        break;
    case ProgressInfo::Activity_GetRemoteObjects_Finished:
    case ProgressInfo::Activity_CollectStatusInfo_Started:
    case ProgressInfo::Activity_CollectStatusInfo_Progress:
    case ProgressInfo::Activity_BuildSyncActions_Started:
    case ProgressInfo::Activity_BuildSyncActions_Progress:
    case ProgressInfo::Activity_BuildSyncActions_Finished:
    case ProgressInfo::Activity_ProcessSyncActions_Started:
        ui->statusLabel->setText(syncing);
        break;
    case ProgressInfo::Activity_ProcessSyncActions_Progress:
        // The short form is kept beside the full one as the replacement when the full text does
        // not fit.
        progressPhase = syncing;
        progressText = syncing + QStringLiteral(" - ") + detailText;
        // Tried whole first; once the bar is laid out anew it shows whether it fits.
        ui->statusLabel->setText(progressText);
        ui->statusLabel->setToolTip(progressText);
        // Queued, because the label's new width is known only after the layout has run. By then
        // another message may have taken the label, hence the comparison; with this as context the
        // call is dropped if the view is gone.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ui->statusLabel->text() == progressText)
                    showProgressText();
            },
            Qt::QueuedConnection);
        break;
    case ProgressInfo::Activity_ProcessSyncActions_Finished:
        showLastSync();
        break;
    case ProgressInfo::Activity_User_Canceled:
        clearFileSafe();
        ui->statusLabel->setText(tr("Sync canceled"));
        break;
    case ProgressInfo::Activity_Error_Canceled:
        clearFileSafe();
        ui->statusLabel->setText(tr("Sync failed"));
        break;
    default:
        break;
    }
}

void StatusBarView::showLastSync()
{
    clearFileSafe();
    const QString when = lastFinishedRunTime();
    ui->statusLabel->setText(when.isEmpty() ? QString() : tr("Last sync: ") + when);
}

void StatusBarView::on_syncFinished()
{
    showLastSync();
}

// Shows the last run that did finish, since a cancelled one leaves no finish time to report.
void StatusBarView::on_syncCanceled()
{
    clearFileSafe();
    const QString when = lastFinishedRunTime();
    ui->statusLabel->setText(when.isEmpty() ? QString() : tr("Last synchronisation: ") + when);
}

void StatusBarView::showAll()
{
    // An empty account name leaves the label as it was; only hideAll blanks it.
    const QString account = R9Session::instance()->accountName();
    if (!account.isEmpty())
        ui->lblUsername->setText(account);
}

void StatusBarView::hideAll()
{
    clearFileSafe();
    ui->statusLabel->setText(QString());
    ui->lblUsername->setText(QString());
}

void StatusBarView::showMessage(const QString &text)
{
    clearFileSafe();
    ui->statusLabel->setText(text);
}

void StatusBarView::showIgnoringSslErrors(bool ignoring)
{
    ui->sslWarningLabel->setText(ignoring ? tr("SSL errors are ignored: the server is not verified") : QString());
    ui->sslWarningLabel->setVisible(ignoring);
}

bool StatusBarView::eventFilter(QObject *watched, QEvent *event)
{
    // The emptiness test comes first for a reason: on a blank bar before any transfer, text,
    // tooltip and progressText are all empty and would count as a match.
    if (watched == ui->statusLabel && event->type() == QEvent::Resize && !progressText.isEmpty()
        && ui->statusLabel->toolTip() == progressText && ui->statusLabel->text() == progressText)
        showProgressText();
    return QFrame::eventFilter(watched, event);
}

// A long file name never widens the window: the transfer's detail gives way,
// whole, to the phase alone and stays readable in the tooltip.
void StatusBarView::showProgressText()
{
    const QRect room = ui->statusLabel->contentsRect();
    // A text exactly as wide as the label still fits. If it needs 420 pixels and has 300, the
    // label drops to the phase, such as "Syncing  (5/5)".
    const bool fits = ui->statusLabel->fontMetrics().horizontalAdvance(progressText) <= room.width();
    ui->statusLabel->setText(fits ? progressText : progressPhase);
    ui->statusLabel->setToolTip(progressText);
}

void StatusBarView::mousePressEvent(QMouseEvent *event)
{
    // Each press is passed on unfiltered; the count, time window and modifier were handed over in
    // the constructor.
    featuresUtil->registerPress(event);
}
