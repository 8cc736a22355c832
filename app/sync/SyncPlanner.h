#pragma once

#include "database/FileObject.h"
#include "database/SyncSetting.h"
#include "sync/SyncAction.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

// Decides one sync action per path from the three status maps of a run:
// what the local scan found, what was recorded after the last run and what
// the service lists now. Touches the disk only to compute a local checksum.
class SyncPlanner
{
public:
    using StatusMap = QHash<QString, FileObject>;

    explicit SyncPlanner(const SyncSetting &setting);

    void setSilentExcludePatterns(const QList<QRegularExpression> &patterns);
    // Local folders whose listing failed: nothing below them is absent for sure,
    // so paths missing there are left alone instead of being deleted.
    void setUnlistedLocalFolders(const QSet<QString> &folders);
    // Folders holding, on that side, objects that the last run did not
    // record: deleting such a folder would take them along.
    void setFoldersWithUnknownContent(const QSet<QString> &local, const QSet<QString> &remote);
    // The folders above every path of the map that is missing from known
    // (for the remote map: or is another object, or changed, since).
    // Files whose local place a link, pipe, socket or device holds: left
    // alone on both sides and reported.
    void setSpecialEntries(const QSet<QString> &paths) { m_special = paths; }
    static QSet<QString> foldersHoldingUnknown(const StatusMap &map, const StatusMap &known, bool remote);

    // The action of one path; a computed local checksum is stored in local.
    SyncAction planPath(const QString &path, StatusMap &local, const StatusMap &last,
                        const StatusMap &remote) const;

    // A relative path without empty, "." or ".." parts, which therefore
    // stays inside the folder it is joined to.
    static bool isSafeRelativePath(const QString &path);

    // The local time recorded for an upload whose answer did not match what
    // was sent: the service's copy is not the local file, and the next run
    // uploads again. A time no scan reports.
    static QDateTime unconfirmedUploadMark();

    // Sorts into execution order.
    static void sortForExecution(QList<SyncAction> &actions);

private:
    void decideInitial(SyncAction &a, FileObject &l, const FileObject &r, bool hasL, bool hasR) const;
    void decideKnown(SyncAction &a, const FileObject &l, const FileObject &s, const FileObject &r, bool hasL,
                     bool hasR) const;
    void decideAllPresent(SyncAction &a, FileObject &l, const FileObject &s, const FileObject &r) const;
    QString computeLocalChecksum(FileObject &l, const FileObject &r) const;
    bool isBelowUnlistedFolder(const QString &path) const;
    // As ExclusionRules::isPathAllowed with the silent list, faster.
    bool isSilentlyAllowed(const QString &path) const;
    bool decideTypeChange(SyncAction &a, FileObject &l, const FileObject &s, const FileObject &r, bool hasL,
                          bool hasS, bool hasR) const;
    bool isUnchangedRemote(const FileObject &s, const FileObject &r) const;

    SyncSetting m_setting;
    QList<QRegularExpression> m_silentPatterns;
    QRegularExpression m_silentCombined;
    mutable QHash<QString, bool> m_allowedFolders;
    QSet<QString> m_unlisted;
    QSet<QString> m_localUnknown;
    QSet<QString> m_remoteUnknown;
    QSet<QString> m_special;
};
