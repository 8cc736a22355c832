/*
 * Turns sync progress reports into the text and icon of a disabled menu entry. Reports never
 * change its visibility; show and hide do that.
 */
#include "mainui/StatusAction.h"

#include "sync/SyncPercent.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QIcon>

StatusAction::StatusAction(QObject *parent)
    : QAction(parent)
{
    setText(QStringLiteral("Syncing"));
    setEnabled(false);
    setVisible(false);
}

void StatusAction::on_syncProgress(bool, ProgressInfo pi)
{
    QString progress;
    // Only executing actions has a share to show. A total of zero gives an empty string, which
    // avoids a percentage of nothing.
    if (pi.activity == ProgressInfo::Activity_ProcessSyncActions_Progress)
        progress = pi.total > 0 ? tr("%1%").arg(runningSyncPercent(pi.processed, pi.total)) : QString();
    else
        progress = QStringLiteral("syncing ...");

    // Set once as a safe's run begins; later reports leave the icon in place.
    if (pi.activity == ProgressInfo::Activity_GetRemoteObjects_Started)
        setIcon(QIcon(spaceIcon(pi.safeType, false, Small)));

    // Activities not listed keep the last text, as does a report without a safe type. A name such
    // as "R&D" becomes "R&&D", which the menu draws as "R&D". Both markers are filled by one arg()
    // call, so a "%2" inside a name is not replaced.
    switch (pi.activity) {
    case ProgressInfo::Activity_GetRemoteObjects_Started:
    case ProgressInfo::Activity_GetRemoteObjects_Finished:
    case ProgressInfo::Activity_CollectStatusInfo_Started:
    case ProgressInfo::Activity_CollectStatusInfo_Progress:
    case ProgressInfo::Activity_CollectStatusInfo_Finished:
    case ProgressInfo::Activity_BuildSyncActions_Started:
    case ProgressInfo::Activity_BuildSyncActions_Progress:
    case ProgressInfo::Activity_BuildSyncActions_Finished:
    case ProgressInfo::Activity_ProcessSyncActions_Started:
    case ProgressInfo::Activity_ProcessSyncActions_Progress:
        // A safe's name is text, never a menu mnemonic.
        if (!pi.safeType.isEmpty())
            setText(QStringLiteral("%1 %2").arg(QString(pi.safeName).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                                 progress));
        break;
    default:
        break;
    }
}

void StatusAction::show()
{
    setVisible(true);
}

void StatusAction::hide()
{
    setVisible(false);
}
