/*
 * Finds out whether remote objects are still as a plan saw them, before an action replaces or
 * deletes them. isNeededFor picks the actions concerned, toStatusMap turns a fresh listing into a
 * map by path, and changes compares one path in that map with the plan. An empty text means
 * unchanged; any other names the first difference found.
 */
#include "sync/RemoteCheck.h"

#include <QDir>

bool RemoteCheck::isNeededFor(const SyncAction &a)
{
    switch (a.actionType) {
    case SyncAction::UpdateRemoteFile:
    case SyncAction::DeleteRemoteFile:
    case SyncAction::DeleteRemoteDir:
        return true;
    // Creating something endangers a remote object only when it takes the place of one, which a
    // filled replacedObjectId tells.
    case SyncAction::UploadFile:
    case SyncAction::CreateRemoteDir:
        return !a.replacedObjectId.isEmpty();
    default:
        return false;
    }
}

FileObjectHash RemoteCheck::toStatusMap(const FilesafeObjectsTO_v2 &listing, const QString &remoteDir)
{
    const QString base = QDir::cleanPath(remoteDir);
    FileObjectHash map;
    for (const FilesafeObjectRecord &record : listing.objects) {
        FileObject object = record.toFileObject();
        // The listing may contain the folder itself: with base '/docs', an object at 'docs' is
        // left out. Below the root the paths are kept as they are; elsewhere they are made
        // relative, and objects for which that fails are dropped.
        if (base == QDir::cleanPath(QLatin1Char('/') + object.getPath()))
            continue;
        if (base != QLatin1String("/") && !object.makeRelativeTo(remoteDir))
            continue;
        // A second object under one normalised key is a twin the plan did
        // not take: it does not count as the object.
        if (!map.contains(object.getPath()))
            map.insert(object.getPath(), object);
    }
    return map;
}

// Compares from the strongest sign to the weakest and stops at the first difference, for example
// 'size 120, planned 100'. The time counts only if the plan recorded a valid one.
QString RemoteCheck::fileChanges(const FileObject &seen, const FileObject &now)
{
    if (now.getObjectId() != seen.getObjectId())
        return QStringLiteral("another object now");
    if (now.getSize() != seen.getSize())
        return QStringLiteral("size %1, planned %2").arg(now.getSize()).arg(seen.getSize());
    if (now.getChecksum() != seen.getChecksum())
        return QStringLiteral("checksum '%1', planned '%2'").arg(now.getChecksum(), seen.getChecksum());
    if (seen.getRemoteMtime().isValid() && now.getRemoteMtime() != seen.getRemoteMtime())
        return QStringLiteral("time %1, planned %2")
            .arg(now.getRemoteMtime().toString(Qt::ISODate), seen.getRemoteMtime().toString(Qt::ISODate));
    return QString();
}

QString RemoteCheck::changes(const QString &path, const FileObjectHash &now, const FileObjectHash &plan)
{
    const auto seen = plan.constFind(path);
    // An object the plan never saw is itself a reason, as nothing is known to compare it with.
    if (seen == plan.constEnd())
        return QStringLiteral("not seen by the plan");
    const auto current = now.constFind(path);
    if (current == now.constEnd())
        return QStringLiteral("no longer on the service");
    if (current->getType() != seen->getType())
        return QStringLiteral("now of another type");
    if (seen->isFile())
        return fileChanges(*seen, *current);
    if (current->getObjectId() != seen->getObjectId())
        return QStringLiteral("another object now");
    // A folder goes to the trash with everything in it: all of that must be
    // known to the plan as it is now.
    const QString prefix = path + QLatin1Char('/');
    // Walks the present listing, not the plan, so an item that has gone from inside is no reason.
    // The slash in the prefix keeps neighbours out: for 'a', 'a/x' is checked and 'ab/x' is not.
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const auto planned = plan.constFind(it.key());
        if (planned == plan.constEnd())
            return QStringLiteral("'%1' is new inside").arg(it.key());
        if (planned->getType() != it->getType())
            return QStringLiteral("'%1' is now of another type").arg(it.key());
        // For a subfolder the id is enough, since its own content carries the same prefix and gets
        // its turn in this loop.
        const QString inside = planned->isFile() ? fileChanges(*planned, *it)
                                                 : (planned->getObjectId() != it->getObjectId()
                                                        ? QStringLiteral("another object now")
                                                        : QString());
        if (!inside.isEmpty())
            return QStringLiteral("'%1': %2").arg(it.key(), inside);
    }
    return QString();
}
