#pragma once

#include <QString>
#include <QtGlobal>

// One action of a sync run as the history stores it: the columns of its
// sync_history_object row and the names its log lines show. The engine's
// actions convert to it (SyncAction::toHistoryAction).
class SyncHistoryAction
{
public:
    qint64 shoId = 0;
    QString localPath;
    QString remoteDisplayPath;
    QString objectType;
    int status = -1;
    int actionType = -1;
    // For the log lines only.
    QString safeName;
    QString relativePath;
    QString actionTypeName;
    QString actionStatusName;
};
