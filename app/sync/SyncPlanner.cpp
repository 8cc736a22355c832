/*
 * Decides for each relative path what a sync run has to do, by comparing three states: the local
 * scan, the record of the last run and the listing of the service. The setters come first, because
 * planPath reads the exclusion patterns, the unlisted folders and the sets of folders with new
 * content for each path. planPath fills a SyncAction, returns early where a path is blocked, and
 * otherwise hands it to the decide method that fits the states present, which writes action,
 * status and reason. Actions are only planned here, not carried out; a local file is needed just
 * for its checksum, which is kept in the local map for later comparisons. sortForExecution then
 * puts the finished list into the order in which it can be run.
 */
#include "sync/SyncPlanner.h"

#include "sync/ChecksumCache.h"

#include <QVector>

#include "core/FileUtil.h"
#include "sync/ExclusionRules.h"
#include "core/TextUtil.h"

#include <QDir>
#include <QStringList>
#include <QtDebug>

#include <algorithm>

namespace {

// Cleaning first makes "a//b/" give "b". An empty path or "/" has no parts and gives an empty
// name.
QString lastPart(const QString &path)
{
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// Cuts the path at the last occurrence of the name, so that a folder of the same name further up
// survives: "a/b/b" with name "b" is cut at index 4 and leaves "a/b". A path without a folder
// gives an empty string.
QString relativeFolder(const QString &path, const QString &name)
{
    const QString clean = QDir::cleanPath(path);
    if (name.isEmpty())
        return QDir::cleanPath(clean);
    const int at = clean.lastIndexOf(name);
    const QString rest = at < 0 ? clean : clean.left(at);
    const QString cleaned = QDir::cleanPath(rest);
    return cleaned == QLatin1String(".") ? QString() : cleaned;
}

// Used for the log only. ISODate leaves out milliseconds, so two times that compare as different
// may print alike.
QString isoText(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

} // namespace

SyncPlanner::SyncPlanner(const SyncSetting &setting)
    : m_setting(setting)
{
}

void SyncPlanner::setSilentExcludePatterns(const QList<QRegularExpression> &patterns)
{
    m_silentPatterns = patterns;
    // One expression for the whole list: each path part is matched once
    // instead of once per pattern (a plan matches every part of every path).
    QStringList alternatives;
    // The group keeps an alternation inside one pattern from running into its neighbours, and
    // being non-capturing it adds no group numbers. "a|b" and "c" become "(?:a|b)|(?:c)".
    for (const QRegularExpression &pattern : patterns)
        alternatives << QStringLiteral("(?:%1)").arg(pattern.pattern());
    // An empty list gives an empty expression, which would match every name. isSilentlyAllowed
    // therefore tests m_silentPatterns before it uses this one.
    m_silentCombined = QRegularExpression(alternatives.join(QLatin1Char('|')));
    m_silentCombined.optimize();
    // The remembered verdicts came from the previous patterns and would otherwise outlive them.
    m_allowedFolders.clear();
}

// Judges a path part by part, the folders by recursion and the last part by the combined
// expression: "a/b/c" asks for "a/b", which asks for "a". One excluded folder excludes everything
// below it. A pattern matches anywhere within a part unless it brings its own anchors. The method
// is const but still fills m_allowedFolders.
bool SyncPlanner::isSilentlyAllowed(const QString &path) const
{
    if (m_silentPatterns.isEmpty())
        return true;
    // Patterns that are valid alone can fail when joined, for instance when two of them use the
    // same group name. The list is then matched pattern by pattern, without the folder cache.
    if (!m_silentCombined.isValid())
        return ExclusionRules::isPathAllowed(path, m_silentPatterns);
    // The folders of a path are the same for all their entries: each is
    // judged once per plan.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString folder = path.left(slash);
        auto known = m_allowedFolders.constFind(folder);
        // The recursion may itself insert parent folders and so invalidate the iterator. That does
        // no harm, since the iterator is not read again before the outer insert has replaced it.
        if (known == m_allowedFolders.constEnd())
            known = m_allowedFolders.insert(folder, isSilentlyAllowed(folder));
        if (!known.value())
            return false;
    }
    // A path ending in a slash leaves an empty name here; its folders have been judged above, so
    // nothing remains to be matched.
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    return name.isEmpty() || !m_silentCombined.match(name).hasMatch();
}

// Expects relative paths without a trailing slash, in the form of the map keys: planPath looks a
// path up directly, and isBelowUnlistedFolder appends the slash itself.
void SyncPlanner::setUnlistedLocalFolders(const QSet<QString> &folders)
{
    m_unlisted = folders;
}

// Takes the place of the recorded local mtime when an upload could not be confirmed. It is a valid
// time and so is not confused with a missing one. Whatever stores it must keep milliseconds: cut
// to whole seconds it would read back as the epoch itself, and decideAllPresent would not
// recognise it.
QDateTime SyncPlanner::unconfirmedUploadMark()
{
    return QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
}

// Has to be called before planning. With the sets left empty, decideKnown takes a folder missing
// on one side as plainly deleted and plans to delete its counterpart, even if that holds objects
// the last run never saw. foldersHoldingUnknown returns sets of this form.
void SyncPlanner::setFoldersWithUnknownContent(const QSet<QString> &local, const QSet<QString> &remote)
{
    m_localUnknown = local;
    m_remoteUnknown = remote;
}

// Collects the parent folders of every object in the map that the record does not know. A new
// "a/b/c.txt" adds "a/b" and "a"; a new folder "a/b" adds only "a", not itself. For the local side
// the path alone decides whether an object is known.
QSet<QString> SyncPlanner::foldersHoldingUnknown(const StatusMap &map, const StatusMap &known, bool remote)
{
    QSet<QString> folders;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto seen = known.constFind(it.key());
        // On the service an object also counts as new when it is another
        // object now, or a file with other content.
        bool isKnown = seen != known.cend();
        if (isKnown && remote) {
            const FileObject &o = it.value();
            isKnown = o.getObjectId() == seen->getObjectId() && o.getType() == seen->getType()
                      && (!o.isFile()
                          || (o.getSize() == seen->getSize() && o.getRemoteMtime() == seen->getRemoteMtime()));
        }
        if (isKnown)
            continue;
        QString path = it.key();
        for (int slash = path.lastIndexOf(QLatin1Char('/')); slash > 0; slash = path.lastIndexOf(QLatin1Char('/'))) {
            path.truncate(slash);
            // A folder enters the set in the same walk as its own parents, so once one is found
            // the rest of the way up is there already.
            if (folders.contains(path))
                break;
            folders.insert(path);
        }
    }
    return folders;
}

// A NUL character ends a string for C file functions, which would then act on a shorter path than
// the one that was checked.
bool SyncPlanner::isSafeRelativePath(const QString &path)
{
    return FileObject::isCleanRelativePath(path) && !path.contains(QChar(0));
}

// Orders the list in place in two steps: first the positions are sorted by rank and path, then the
// actions are moved to match. The sort is stable, so actions that compare equal keep the order in
// which they were planned.
void SyncPlanner::sortForExecution(QList<SyncAction> &actions)
{
    // Sorts positions, each path made once: moving the actions themselves and
    // joining their paths at every comparison took a second at 100,000.
    const int n = actions.size();
    QVector<QString> paths(n);
    QVector<int> order(n);
    // The rank of each type in the order, when no download waits for a
    // folder's files to go (which the full comparison handles): every
    // comparison then reads two numbers and maybe two paths, not two actions.
    QVector<int> rank(n);
    bool ranked = true;
    for (int i = 0; i < n; ++i) {
        const SyncAction &a = actions.at(i);
        paths[i] = a.getRelativePath();
        order[i] = i;
        const SyncAction::ActionType type = a.actionType;
        // A file that is to take the place of a local object may have to wait until the files of a
        // folder are gone. A rank per type cannot express that dependence between two actions, so
        // one such download sends the whole list to the full comparison.
        if (type == SyncAction::DownloadFile && a.replaceLocal != SyncAction::KeepLocal
            && a.objectType == QLatin1String("f"))
            ranked = false;
        const bool upload = type == SyncAction::UploadFile || type == SyncAction::UpdateRemoteFile;
        // Descending paths put "a/b" before "a", so a folder's subfolders are deleted before it.
        // The ascending order of the other types puts "a" before "a/b", so a parent is created
        // before its child.
        const bool descending = type == SyncAction::DeleteLocalDir || type == SyncAction::DeleteRemoteDir;
        // Uploads after everything else; each type's paths ascending but
        // for folder deletions (the lowest bit).
        rank[i] = ((upload ? 1000 : 0) + int(type) + 1) * 2 + (descending ? 1 : 0);
    }
    if (ranked) {
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int rx = rank.at(x);
            const int ry = rank.at(y);
            if (rx != ry)
                return rx < ry;
            // Equal ranks mean the same type, so the direction bit of one side speaks for both.
            return (rx & 1) ? paths.at(x) > paths.at(y) : paths.at(x) < paths.at(y);
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return SyncAction::executionOrderLessThan(actions.at(x), actions.at(y), paths.at(x), paths.at(y));
        });
    }
    // Puts each action in its place by swapping the list's entries, which
    // moves pointers, not actions.
    QVector<int> at(n);  // original index of the action now at a position
    QVector<int> pos(n); // position of the action with an original index
    for (int i = 0; i < n; ++i)
        at[i] = pos[i] = i;
    for (int k = 0; k < n; ++k) {
        const int wanted = order.at(k);
        const int p = pos.at(wanted);
        if (p == k)
            continue;
        actions.swapItemsAt(k, p);
        // The entry displaced from k is noted at its new position p before at[k] is overwritten,
        // or its index would be lost. Positions below k are final, so p is never below k.
        at[p] = at.at(k);
        pos[at.at(p)] = p;
        at[k] = wanted;
        pos[wanted] = k;
    }
}

// The slash keeps "ab/x" from counting as below "a". The folder itself is not below itself, which
// is why callers also look the path up in m_unlisted.
bool SyncPlanner::isBelowUnlistedFolder(const QString &path) const
{
    for (const QString &folder : m_unlisted) {
        if (path.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Plans one path from its entries in the three maps. The checks run in a fixed order and the first
// that applies returns, so later steps can rely on what earlier ones ruled out. The local map is
// not const because a checksum computed on the way is stored in its entry.
SyncAction SyncPlanner::planPath(const QString &path, StatusMap &local, const StatusMap &last,
                                 const StatusMap &remote) const
{
    // One look-up per map, and no copies: this runs for every path.
    const auto li = local.find(path);
    const auto si = last.constFind(path);
    const auto ri = remote.constFind(path);
    const bool hasL = li != local.end();
    const bool hasS = si != last.constEnd();
    const bool hasR = ri != remote.constEnd();
    // Stands in for a missing local entry, since l has to be a reference that can be written to.
    // Look-ups insert nothing, so a path that is absent from a map stays absent.
    FileObject emptyL;
    const FileObject none;
    FileObject &l = hasL ? li.value() : emptyL;
    const FileObject &s = hasS ? si.value() : none;
    const FileObject &r = hasR ? ri.value() : none;

    SyncAction a;
    // Both values mark the action as undecided, which step F tests near the end. A branch that
    // returns before step F has to set action and status itself.
    a.actionType = SyncAction::ActionUndefined;
    a.status = SyncAction::STATUS_UNDEFINED;
    // For a clean path one search for the last slash is enough: "docs/a.txt" splits at 4 into
    // "docs" and "a.txt", and "a.txt" without a slash is all name. Other paths take the slower
    // way, so that the action still has a name to show when it is refused.
    if (FileObject::isCleanRelativePath(path)) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        a.name = path.mid(slash + 1);
        if (slash > 0)
            a.relativeDir = path.left(slash);
    } else {
        a.name = lastPart(path);
        a.relativeDir = relativeFolder(path, a.name);
    }
    a.setSyncSetting(m_setting);
    if (hasL) {
        // Set only when the name on disk differs from the path used as key; otherwise the field
        // stays as constructed.
        if (l.getDiskPath() != l.getPath())
            a.localDiskPath = l.getDiskPath();
        a.localSize = l.getSize();
        a.localChecksum = l.getChecksum();
        a.localMtime = l.getLocalMtime();
    } else {
        // Zero is the size of a real empty file, so absence needs a value of its own.
        a.localSize = -1;
    }
    if (hasR) {
        a.remoteSize = r.getSize();
        a.remoteChecksum = r.getChecksum();
        a.access = r.getAccess();
        a.remoteMtime = r.getRemoteMtime();
        a.objectId = r.getObjectId();
    } else {
        a.remoteSize = -1;
    }

    // Something the scan passes over stands where a file is synchronised:
    // not a deletion here, and no room for a download.
    if (!hasL && m_special.contains(path)) {
        a.objectType = hasS ? s.getType() : r.getType();
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::ERR_FILE_NOT_READABLE;
        a.addReason(QStringLiteral("(R2) local entry is no regular file"));
        a.execErrMsg = QStringLiteral("Not synchronised: a link, pipe, socket or device stands in place of the file: '%1'")
                           .arg(path);
        return a;
    }

    // A. The present objects must agree in type.
    const QString *types[3];
    int typeCount = 0;
    const auto addType = [&](const QString &t) {
        for (int k = 0; k < typeCount; ++k) {
            if (*types[k] == t)
                return;
        }
        types[typeCount++] = &t;
    };
    if (hasL)
        addType(l.getType());
    if (hasS)
        addType(s.getType());
    if (hasR)
        addType(r.getType());
    // A local object missing from an unlisted folder is no evidence that its type changed, so such
    // a path goes straight to the mismatch error. Otherwise decideTypeChange may settle the
    // matter; if it returns false, the mismatch is reported and nothing is transferred.
    if (typeCount > 1 && !(!hasL && (m_unlisted.contains(path) || isBelowUnlistedFolder(path)))
        && decideTypeChange(a, l, s, r, hasL, hasS, hasR))
        return a;
    if (typeCount > 1) {
        qWarning("Syncher::buildSyncActions: Different object types for: %s",
                 qUtf8Printable(escapeNonPrintable(path)));
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::ERR_OBJECT_TYPE_MISMATCH;
        a.addReason(QStringLiteral("(Ta) object type mismatch"));
        return a;
    }
    a.objectType = typeCount > 0 ? *types[0] : QString();
    const bool isFile = a.objectType == QLatin1String("f");
    const bool isDir = a.objectType == QLatin1String("d");

    // A path that could leave the synchronised folder is never acted upon.
    if (!isSafeRelativePath(path)) {
        qWarning("Syncher::buildSyncActions: unsafe path: '%s'", qUtf8Printable(escapeNonPrintable(path)));
        a.actionType = SyncAction::NoAction;
        a.status = isDir ? SyncAction::ERR_FOLDER_BAD_NAME : SyncAction::ERR_FILE_BAD_NAME;
        a.addReason(QStringLiteral("(P) path leaves the synchronised folder"));
        return a;
    }

    // Reached for a type other than "f" and "d", and also for a path that is in none of the maps,
    // where the type is empty. Neither counts as an error.
    if (!isFile && !isDir) {
        qDebug("Unknown type information for: %s [%d]", qUtf8Printable(escapeNonPrintable(path)), typeCount);
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::STATUS_OK;
        a.addReason(QStringLiteral("(T) unknown object type"));
        return a;
    }

    // Below a local folder that could not be listed, absence means nothing.
    if (!hasL && (m_unlisted.contains(path) || isBelowUnlistedFolder(path))) {
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::ERR_FILE_NOT_READABLE;
        a.addReason(QStringLiteral("(R) local folder could not be listed"));
        qDebug("Syncher::buildSyncActions: %s: '%s'", qUtf8Printable(a.reason),
               qUtf8Printable(escapeNonPrintable(path)));
        return a;
    }

    // B. Exclusions.
    if (!isSilentlyAllowed(path)) {
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::STATUS_OK;
        a.addReason(QStringLiteral("(X) skip (silent exclude)"));
        qDebug("Syncher::buildSyncActions: %s: '%s'", qUtf8Printable(a.reason),
               qUtf8Printable(escapeNonPrintable(path)));
        return a;
    }
    // The depth limit holds for both sides: what the scan cannot see must
    // not be downloaded either, or the next run would take it for deleted.
    if ((hasL && ExclusionRules::isTooDeep(l)) || (hasR && ExclusionRules::isTooDeep(r))) {
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::WARN_PATH_TOO_LONG;
        a.addReason(QStringLiteral("(S) excluded due to folder depth"));
        qDebug("Syncher::buildSyncActions: %s: '%s'", qUtf8Printable(a.reason),
               qUtf8Printable(escapeNonPrintable(path)));
        return a;
    }
    // The return bypasses step F, so isSizeValid has to set action and status in a when it refuses
    // a file; only the reason is added here. The same holds for the remote size below. Folders are
    // not measured.
    if (hasL && l.isFile() && !ExclusionRules::isSizeValid(a, path, l)) {
        a.addReason(QStringLiteral("(S) excluded due to local file size (%1)").arg(l.getSize()));
        qDebug("Syncher::buildSyncActions: %s: '%s'", qUtf8Printable(a.reason),
               qUtf8Printable(escapeNonPrintable(path)));
        return a;
    }
    if (hasR && r.isFile() && !ExclusionRules::isSizeValid(a, path, r)) {
        a.addReason(QStringLiteral("(S) excluded due to remote file size (%1)").arg(r.getSize()));
        qDebug("Syncher::buildSyncActions: %s: '%s'", qUtf8Printable(a.reason),
               qUtf8Printable(escapeNonPrintable(path)));
        return a;
    }

    // Without a record there is no telling a new object from a deleted one, so decideInitial only
    // adds or merges. With a record, an object missing on one side means a deletion there, which
    // decideKnown weighs against changes on the other. With both sides present, decideAllPresent
    // looks for what changed.
    if (!hasS)
        decideInitial(a, l, r, hasL, hasR);
    else if (!(hasL && hasR))
        decideKnown(a, l, s, r, hasL, hasR);
    else
        decideAllPresent(a, l, s, r);

    // F. No action leaves the planner undecided.
    if (a.actionType == SyncAction::ActionUndefined) {
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::ERR_INTERNAL;
        a.addReason(QStringLiteral("Sync action is undefined (internal error)"));
    } else if (a.status == SyncAction::STATUS_UNDEFINED) {
        a.actionType = SyncAction::NoAction;
        a.status = SyncAction::ERR_INTERNAL;
        a.addReason(QStringLiteral("Sync action status is undefined (internal error)"));
    }
    if (a.isError()) {
        qDebug("Syncher::buildSyncActions: sync action problem: '%s' object: '%s'/'%s' %s size(la/lo/re): "
               "%lld/%lld/%lld local mtime(last/current): %s/%s remote mtime(last/current): %s/%s status: %s "
               "reason:'%s'",
               qUtf8Printable(a.getActionTypeName(false)), qUtf8Printable(a.relativeDir), qUtf8Printable(a.name),
               qUtf8Printable(a.objectType), (long long)s.getSize(), (long long)l.getSize(),
               (long long)r.getSize(), qUtf8Printable(isoText(s.getLocalMtime())),
               qUtf8Printable(isoText(l.getLocalMtime())), qUtf8Printable(isoText(s.getRemoteMtime())),
               qUtf8Printable(isoText(r.getRemoteMtime())), qUtf8Printable(a.getActionStatusName(true)),
               qUtf8Printable(a.reason));
    }
    return a;
}

// Gives the checksum of the local file in the algorithm of r's checksum, since sums of different
// algorithms cannot be compared. r may be the record as well as the remote object. An empty result
// means the sum could not be made, and callers have to test for that before comparing. An empty
// sum is not reused, so the next call tries again.
QString SyncPlanner::computeLocalChecksum(FileObject &l, const FileObject &r) const
{
    const QString algorithm = FileUtil::checkSumAlgorithm(r.getChecksum());
    // A scanned object carries no checksum: one it holds was made in this
    // run, and the file is not read twice.
    if (!l.getChecksum().isEmpty() && FileUtil::checkSumAlgorithm(l.getChecksum()) == algorithm)
        return l.getChecksum();
    // Uses the disk path, not the map key, because the two may differ.
    const QString file = QDir::cleanPath(m_setting.localDir() + QLatin1Char('/') + l.getDiskPath());
    const QString sum = ChecksumCache::instance().checksum(algorithm, file);
    l.setChecksum(sum);
    return sum;
}

// Plans a path for which no record counts, either because there is none or because
// decideTypeChange set it aside. a.objectType must be set already. Nothing is deleted here: what
// exists on one side is copied to the other, and two differing files lead to a download that keeps
// the local version.
void SyncPlanner::decideInitial(SyncAction &a, FileObject &l, const FileObject &r, bool hasL, bool hasR) const
{
    const bool isDir = a.objectType == QLatin1String("d");
    auto set = [&a](SyncAction::ActionType t, SyncAction::ActionStatus st, const char *note) {
        a.actionType = t;
        a.status = st;
        a.addReason(QString::fromUtf8(note));
    };
    if (hasL && !hasR) {
        if (isDir)
            set(SyncAction::CreateRemoteDir, SyncAction::STATUS_TODO, "(C) initial sync: dir exists only on local side");
        else
            set(SyncAction::UploadFile, SyncAction::STATUS_TODO, "(D) initial sync: file exists only on local side");
        return;
    }
    if (!hasL && hasR) {
        if (isDir)
            set(SyncAction::CreateLocalDir, SyncAction::STATUS_TODO, "(E) initial sync: dir exists only on remote side");
        else
            set(SyncAction::DownloadFile, SyncAction::STATUS_TODO, "(F) initial sync: file exists only on remote side");
        return;
    }
    // With neither side present the action stays undecided, and step F of planPath turns it into
    // an internal error.
    if (!hasL || !hasR)
        return;
    if (isDir) {
        set(SyncAction::UpdateSyncState, SyncAction::STATUS_TODO, "(G) initial sync: dir exists on both sides");
        return;
    }
    // Differing sizes prove differing content, which saves reading the file for a checksum.
    if (l.getSize() != r.getSize()) {
        set(SyncAction::BackupDownloadFile, SyncAction::STATUS_TODO, "(He) initial sync: file sizes are different");
        return;
    }
    if (FileUtil::isEmptyCheckSum(r.getChecksum())) {
        set(SyncAction::UpdateSyncState, SyncAction::STATUS_TODO,
            "(Ha) initial sync: sizes match, but remote checksum not available: assume equality");
        return;
    }
    QString sum = l.getChecksum();
    // The action took over l's checksum in planPath, so it needs a new one only when the sum is
    // computed here.
    if (sum.isEmpty() || !FileUtil::isSameCheckSumAlgorithm(sum, r.getChecksum())) {
        sum = computeLocalChecksum(l, r);
        a.localChecksum = sum;
    }
    // Tested before the comparison, because an empty sum would differ from the remote one and pass
    // for changed content.
    if (sum.isEmpty())
        set(SyncAction::NoAction, SyncAction::ERR_FILE_NO_LOCAL_CHECKSUM,
            "(Hb) initial sync: cannot calculate local file checksum");
    else if (sum == r.getChecksum())
        set(SyncAction::UpdateSyncState, SyncAction::STATUS_TODO, "(Hc) initial sync: file checksum is identical");
    else
        set(SyncAction::BackupDownloadFile, SyncAction::STATUS_TODO, "(Hd) initial sync: file checksum is different");
}

// Plans a recorded path that is missing on at least one side. The missing side is taken to have
// deleted it, and the deletion is carried over only if the remaining object is still as recorded.
// A file of 100 bytes recorded at 12:00 and still so is deleted locally (La); if it now has 120
// bytes it is uploaded again (Lb).
void SyncPlanner::decideKnown(SyncAction &a, const FileObject &l, const FileObject &s, const FileObject &r, bool hasL,
                              bool hasR) const
{
    const bool isDir = a.objectType == QLatin1String("d");
    auto set = [&a](SyncAction::ActionType t, const char *note) {
        a.actionType = t;
        a.status = SyncAction::STATUS_TODO;
        a.addReason(QString::fromUtf8(note));
    };
    if (!hasL && !hasR) {
        if (isDir)
            set(SyncAction::RemoveSyncState, "(J) sync: dir does not exist on both sides");
        else
            set(SyncAction::RemoveSyncState, "(I) sync: file does not exist on both sides");
    } else if (hasL) {
        // The folder is created again on the service, so that the new objects below it have a
        // place to be uploaded to. Deleting it here would take them along.
        if (isDir && m_localUnknown.contains(a.getRelativePath()))
            set(SyncAction::CreateRemoteDir, "(K2) sync: dir no longer exists on remote side but holds new local objects");
        else if (isDir)
            set(SyncAction::DeleteLocalDir, "(K) sync: dir no longer exists on remote side");
        else if (l.getSize() == s.getSize() && l.getLocalMtime() == s.getLocalMtime())
            set(SyncAction::DeleteLocalFile, "(La) sync: file no longer exists on remote side");
        else
            set(SyncAction::UploadFile, "(Lb) sync: file no longer exists on remote side but changed on local side");
    } else if (hasR) {
        // Mirror of the local case: new objects below the folder on the service need it here, and
        // deleting it there would remove them unseen.
        if (isDir && m_remoteUnknown.contains(a.getRelativePath()))
            set(SyncAction::CreateLocalDir, "(M2) sync: dir no longer exists on local side but holds new remote objects");
        else if (isDir)
            set(SyncAction::DeleteRemoteDir, "(M) sync: dir no longer exists on local side");
        else if (!isUnchangedRemote(s, r))
            // Changed on the service since the last run: that version was
            // never seen here, so it is fetched rather than trashed.
            set(SyncAction::DownloadFile, "(N2) sync: file no longer exists on local side but changed on remote side");
        else
            set(SyncAction::DeleteRemoteFile, "(N) sync: file no longer exists on local side");
    }
}

// Applies numbered rules to a path known on both sides and in the record; the first that returns
// decides, so their order matters. Each call of set adds its note to the reason. Content changes
// on one side travel to the other, changes on both lead to a download that keeps the local file,
// and contradictory states end in an error without action.
void SyncPlanner::decideAllPresent(SyncAction &a, FileObject &l, const FileObject &s, const FileObject &r) const
{
    auto set = [&a](SyncAction::ActionType t, SyncAction::ActionStatus st, const QString &note) {
        a.actionType = t;
        a.status = st;
        a.addReason(note);
    };
    const auto todo = SyncAction::STATUS_TODO;

    if (a.objectType == QLatin1String("d")) {
        // For a folder only the object id counts. Times and sizes are not compared, and its
        // contents are planned under their own paths.
        if (r.getObjectId() != s.getObjectId())
            set(SyncAction::UpdateSyncState, todo, QStringLiteral("(Hf) folder: object_id changed"));
        else
            set(SyncAction::NoAction, SyncAction::STATUS_OK, QStringLiteral("(O) sync: dir exists on both sides"));
        return;
    }

    a.addReason(QStringLiteral("(Z)"));
    // An upload whose answer did not match what was sent: the service's
    // copy is not the local file.
    if (s.getLocalMtime() == unconfirmedUploadMark() && !FileUtil::isEmptyCheckSum(r.getChecksum())) {
        const QString localSum = computeLocalChecksum(l, r);
        // Equal sums show that the upload did arrive whole, so only the record needs correcting.
        // If the local sum cannot be made, the file is treated like one that differs.
        if (!localSum.isEmpty() && localSum == r.getChecksum()) {
            a.localChecksum = localSum;
            set(SyncAction::UpdateSyncState, todo, QStringLiteral("(N4) file: unconfirmed upload, checksums same"));
        } else if (isUnchangedRemote(s, r)) {
            set(SyncAction::UpdateRemoteFile, todo,
                QStringLiteral("(U6) file: unconfirmed upload, remote unchanged since"));
        } else {
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B8) file: unconfirmed upload, remote changed since"));
        }
        return;
    }
    // This and the next three checks guard the comparisons below: a missing time would still
    // compare as equal, earlier or later and so pass for evidence of a change or of none.
    if (s.getLocalMtime().isNull()) {
        set(SyncAction::NoAction, SyncAction::ERR_FILE_NO_LAST_LOCAL_MTIME,
            QStringLiteral("(Z1) file: stored last local mtime is empty"));
        return;
    }
    if (l.getLocalMtime().isNull()) {
        set(SyncAction::NoAction, SyncAction::ERR_FILE_NO_LOCAL_MTIME,
            QStringLiteral("(Z2) file: local mtime is empty"));
        return;
    }
    if (s.getRemoteMtime().isNull()) {
        set(SyncAction::NoAction, SyncAction::ERR_FILE_NO_LAST_REMOTE_MTIME,
            QStringLiteral("(Z3) file: stored last remote mtime is empty"));
        return;
    }
    if (r.getRemoteMtime().isNull()) {
        set(SyncAction::NoAction, SyncAction::ERR_FILE_NO_REMOTE_MTIME,
            QStringLiteral("(Z4) file: remote mtime is empty"));
        return;
    }

    // Each side is compared with its own recorded values; local and remote times are never
    // compared with each other, so their clocks need not agree. With no time missing, exactly one
    // of unchanged, updated and backdated holds per side.
    const bool localSizeSame = l.getSize() == s.getSize();
    const bool remoteSizeSame = r.getSize() == s.getSize();
    const bool localUnchanged = l.getLocalMtime() == s.getLocalMtime();
    const bool localUpdated = l.getLocalMtime() > s.getLocalMtime();
    const bool localBackdated = l.getLocalMtime() < s.getLocalMtime();
    const bool remoteUnchanged = r.getRemoteMtime() == s.getRemoteMtime();
    const bool remoteUpdated = r.getRemoteMtime() > s.getRemoteMtime();
    const bool remoteBackdated = r.getRemoteMtime() < s.getRemoteMtime();

    // A local file that looks unchanged may still have been rewritten with
    // the same size within the same time stamp: before the service's version
    // replaces it, its content must be what was recorded.
    auto localMatchesRecord = [&]() {
        if (FileUtil::isEmptyCheckSum(s.getChecksum()))
            return true;
        const QString sum = computeLocalChecksum(l, s);
        return !sum.isEmpty() && sum == s.getChecksum();
    };
    // True only if both sums exist and share an algorithm. A missing sum or a change of algorithm
    // says nothing about the content.
    const bool remoteSumChanged = !FileUtil::isEmptyCheckSum(s.getChecksum())
                                  && !FileUtil::isEmptyCheckSum(r.getChecksum())
                                  && FileUtil::isSameCheckSumAlgorithm(s.getChecksum(), r.getChecksum())
                                  && s.getChecksum() != r.getChecksum();

    // 0. Size and time unchanged, content changed: the service now tells of
    // other content at the size and time it gave before, so one of its
    // answers was wrong and the recorded checksum may be a false one. The
    // local file may hold the only copy of a version: it is kept beside.
    if (localSizeSame && remoteSizeSame && localUnchanged && remoteUnchanged && remoteSumChanged) {
        if (localMatchesRecord())
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B11) file: size and mtime unchanged, remote checksum changed"));
        else
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B9) file: size and mtime unchanged, local and remote checksum changed"));
        return;
    }

    // 1. Nothing changed.
    if (localSizeSame && remoteSizeSame && localUnchanged && remoteUnchanged) {
        // The record has no checksum yet, so the remote one is taken over without reading the
        // local file, whose size and time are as recorded.
        if (FileUtil::isEmptyCheckSum(s.getChecksum()) && !FileUtil::isEmptyCheckSum(r.getChecksum())) {
            a.localChecksum = r.getChecksum();
            set(SyncAction::UpdateSyncState, todo, QStringLiteral("(N1) file: size unchanged, mtime unchanged"));
            return;
        }
        // The action set here is provisional. Both sizes are unchanged, so rule 4 follows, and it
        // or rule 6 replaces this action; only the note about the object id remains in the reason.
        if (r.getObjectId() != s.getObjectId()) {
            a.localChecksum = r.getChecksum();
            set(SyncAction::UpdateSyncState, todo, QStringLiteral("(Hf) file: object_id changed"));
            // rule 4 or rule 6 gives the final decision
        } else {
            set(SyncAction::NoAction, SyncAction::STATUS_OK, QStringLiteral("(N1) file: size unchanged, mtime unchanged"));
            return;
        }
    }

    // 2. Local change only.
    if (!localSizeSame && remoteSizeSame && remoteUnchanged) {
        if (localUpdated) {
            set(SyncAction::UpdateRemoteFile, todo, QStringLiteral("(U1) file: local size changed, local mtime updated"));
            return;
        }
        if (localBackdated) {
            set(SyncAction::UpdateRemoteFile, todo, QStringLiteral("(U2) file: local size changed, local mtime backdated"));
            return;
        }
        set(SyncAction::UpdateRemoteFile, todo, QStringLiteral("(U3) file: local size changed, local mtime unchanged"));
        return;
    }

    // 3. Remote change only.
    if (localSizeSame && !remoteSizeSame && localUnchanged) {
        if (!localMatchesRecord()) {
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B10) file: remote size changed, local content changed at same size and mtime"));
            return;
        }
        if (remoteUpdated) {
            set(SyncAction::DownloadFile, todo, QStringLiteral("(D1) file: remote size changed, remote mtime updated"));
            return;
        }
        if (remoteBackdated) {
            set(SyncAction::DownloadFile, todo, QStringLiteral("(D2) file: remote size changed, remote mtime backdated"));
            return;
        }
        set(SyncAction::DownloadFile, todo, QStringLiteral("(D3) file: remote size changed, remote mtime unchanged"));
        return;
    }

    // 4. Sizes tell nothing apart: compare checksums.
    if (localSizeSame == remoteSizeSame) {
        if (r.getChecksum().isEmpty()) {
            set(SyncAction::NoAction, SyncAction::WARN_FILE_NO_REMOTE_CHECKSUM,
                QStringLiteral("(Z5) file: sizes same, mtime changed, remote checksum not available"));
            return;
        }
        const QString localSum = computeLocalChecksum(l, r);
        if (localSum.isEmpty()) {
            set(SyncAction::NoAction, SyncAction::ERR_FILE_NO_LOCAL_CHECKSUM,
                QStringLiteral("(Z6) file: sizes same, mtime changed, failed to calculate local checksum"));
            return;
        }
        const bool sumsEqual = localSum == r.getChecksum();
        // Both sizes changed, so both sides were edited. Equal sums mean they reached the same
        // content and the record only has to catch up; otherwise neither version may overwrite the
        // other.
        if (!localSizeSame) {
            if (sumsEqual)
                set(SyncAction::UpdateSyncState, todo,
                    QStringLiteral("(N2) file: local size changed, remote size changed, local checksum equals remote checksum"));
            else
                set(SyncAction::BackupDownloadFile, todo,
                    QStringLiteral("(B1) file: local size changed, remote size changed, local and remote checksum differ"));
            return;
        }
        // Only times or the object id changed. Updating the record spares later runs this checksum
        // comparison.
        if (sumsEqual) {
            a.localChecksum = r.getChecksum();
            set(SyncAction::UpdateSyncState, todo, QStringLiteral("(N3) file: sizes same, mtime changed, checksums same"));
            return;
        }
        // The recorded sum shows which side moved. With X recorded, X local and Y remote means
        // download, Y local and X remote means upload, and Y against Z means both changed. A
        // recorded sum of another algorithm equals neither and so also takes the last branch. Both
        // cannot match, since equal sums returned above.
        if (!s.getChecksum().isEmpty()) {
            const bool sEqualsL = s.getChecksum() == localSum;
            const bool sEqualsR = s.getChecksum() == r.getChecksum();
            if (sEqualsL && !sEqualsR)
                set(SyncAction::DownloadFile, todo,
                    QStringLiteral("(D4) file: sizes same, local checksum same, remote checksum changed"));
            else if (!sEqualsL && sEqualsR)
                set(SyncAction::UpdateRemoteFile, todo,
                    QStringLiteral("(U4) file: sizes same, local checksum changed, remote checksum same"));
            else
                set(SyncAction::BackupDownloadFile, todo,
                    QStringLiteral("(B2) file: sizes same, local checksum changed, remote checksum changed"));
            return;
        }
        // Without a recorded sum the times have to tell which side changed. Content is known to
        // differ here. Three pairs are left out and end in rule 6: both unchanged, and one side
        // backdated while the other is unchanged.
        if (localUpdated && remoteUnchanged) {
            set(SyncAction::UpdateRemoteFile, todo,
                QStringLiteral("(U5) file: sizes same, checksums different, remote mtime unchanged, local mtime updated"));
            return;
        }
        if (localUnchanged && remoteUpdated) {
            set(SyncAction::DownloadFile, todo,
                QStringLiteral("(D5) file: sizes same, checksums different, remote mtime updated, local mtime unchanged"));
            return;
        }
        if (localUpdated && remoteUpdated) {
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B3) file: sizes same, checksums different, local mtime updated, remote mtime updated"));
            return;
        }
        if (localUpdated && remoteBackdated) {
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B4) file: sizes same, checksums different, local mtime updated, remote mtime backdated"));
            return;
        }
        if (localBackdated && remoteUpdated) {
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B5) file: sizes same, checksums different, local mtime backdated, remote mtime updated"));
            return;
        }
        if (localBackdated && remoteBackdated) {
            set(SyncAction::BackupDownloadFile, todo,
                QStringLiteral("(B6) file: sizes same, checksums different, local mtime backdated, remote mtime backdated"));
            return;
        }
    }

    // 5. Both sides touched.
    if (localUpdated && remoteUpdated) {
        set(SyncAction::BackupDownloadFile, todo, QStringLiteral("(B7) file: local mtime updated, remote mtime updated"));
        return;
    }

    // 6. Undecidable.
    QStringList words;
    if (!localSizeSame)
        words << QStringLiteral("local size changed");
    if (!remoteSizeSame)
        words << QStringLiteral("remote size changed");
    if (localUnchanged)
        words << QStringLiteral("local mtime unchanged");
    if (localUpdated)
        words << QStringLiteral("local mtime updated");
    if (localBackdated)
        words << QStringLiteral("local mtime backdated");
    if (remoteUnchanged)
        words << QStringLiteral("remote mtime unchanged");
    if (remoteUpdated)
        words << QStringLiteral("remote mtime updated");
    if (remoteBackdated)
        words << QStringLiteral("remote mtime backdated");
    set(SyncAction::NoAction, SyncAction::ERR_FILE_ATTR_CONFLICT,
        QStringLiteral("(Z9) file attributes conflict: ") + words.join(QStringLiteral(", ")));
}

// Tells whether the service still holds the version that was recorded, which decides whether it
// may be trashed or overwritten. Id, size and time must all agree. The checksum can only speak
// against it: if one is missing or the algorithms differ, the other three values decide.
bool SyncPlanner::isUnchangedRemote(const FileObject &s, const FileObject &r) const
{
    if (r.getObjectId() != s.getObjectId() || r.getSize() != s.getSize() || r.getRemoteMtime() != s.getRemoteMtime())
        return false;
    return FileUtil::isEmptyCheckSum(s.getChecksum()) || FileUtil::isEmptyCheckSum(r.getChecksum())
           || !FileUtil::isSameCheckSumAlgorithm(s.getChecksum(), r.getChecksum())
           || s.getChecksum() == r.getChecksum();
}

// A file replaced by a folder or the reverse. Settles in one run: the
// replaced object goes (to a trash, or aside as a conflicted copy), the new
// one is transferred. False when the change cannot be settled safely.
bool SyncPlanner::decideTypeChange(SyncAction &a, FileObject &l, const FileObject &s, const FileObject &r, bool hasL,
                                   bool hasS, bool hasR) const
{
    // On false the caller reports a type mismatch. Fields of a may have been changed by then, so
    // the caller has to set action and status afresh.
    const QString path = a.getRelativePath();
    // Writes the new type into the action and then tells whether it is one that can be
    // synchronised. It stands last in its conditions, so the type is changed only once the other
    // tests have passed.
    auto typed = [&a](const QString &type) {
        a.objectType = type;
        return type == QLatin1String("f") || type == QLatin1String("d");
    };
    // The side that kept the recorded type is gone, or both sides changed
    // alike: the record no longer describes anything; start afresh.
    if (hasS && ((hasL && !hasR && l.getType() != s.getType()) || (hasR && !hasL && r.getType() != s.getType())
                 || (hasL && hasR && l.getType() == r.getType()))) {
        if (!typed(hasL ? l.getType() : r.getType()))
            return false;
        if (!hasL)
            a.localSize = -1;
        a.addReason(QStringLiteral("(Tc) object type changed"));
        decideInitial(a, l, r, hasL, hasR);
        return true;
    }
    // Without a record, a file on one side and a folder on the other give no hint which of them is
    // the newer, so the conflict is left to the caller.
    if (!hasS || !hasL || !hasR)
        return false;

    if (l.getType() != s.getType() && r.getType() == s.getType()) {
        // Replaced locally: the remote object goes to the service's trash.
        const bool remoteKnown = r.isDir() ? !m_remoteUnknown.contains(path) : isUnchangedRemote(s, r);
        if (!remoteKnown || !typed(l.getType()))
            return false;
        // The old id moves to the replaced object and the remote fields are emptied, because what
        // will be created is a new object. Left in place, they would describe the old one as the
        // target of the transfer.
        a.replacedObjectId = r.getObjectId();
        a.replacedType = r.getType();
        a.objectId.clear();
        a.remoteSize = -1;
        a.remoteChecksum.clear();
        a.remoteMtime = QDateTime();
        a.actionType = l.isDir() ? SyncAction::CreateRemoteDir : SyncAction::UploadFile;
        a.status = SyncAction::STATUS_TODO;
        a.addReason(QStringLiteral("(Tl) object type changed on local side"));
        return true;
    }
    if (r.getType() != s.getType() && l.getType() == s.getType()) {
        // Replaced remotely: the local object goes to the desktop trash, or
        // aside as a conflicted copy when it holds changes of its own.
        if (!typed(r.getType()))
            return false;
        if (l.isFile()) {
            // As recorded, the file can go to the trash, because the last run already knew this
            // version. Any difference in size or time may be an edit that exists only here, so the
            // file is put aside under another name.
            const bool unchanged = l.getSize() == s.getSize() && l.getLocalMtime() == s.getLocalMtime();
            a.replaceLocal = unchanged ? SyncAction::TrashLocal : SyncAction::CopyLocalAside;
        } else {
            // New local objects would go to the trash together with the folder, so the change is
            // refused.
            if (m_localUnknown.contains(path))
                return false;
            a.replaceLocal = SyncAction::TrashLocal;
        }
        a.replacedType = l.getType();
        a.actionType = r.isDir() ? SyncAction::CreateLocalDir : SyncAction::DownloadFile;
        a.status = SyncAction::STATUS_TODO;
        a.addReason(QStringLiteral("(Tr) object type changed on remote side"));
        return true;
    }
    // Reached only when the local, the remote and the recorded type all differ, so neither side
    // can be called the unchanged one.
    return false;
}
