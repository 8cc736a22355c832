/*
 * Walks a listing once, or takes apart the answer to a folder creation, and returns at the first
 * contradiction, so the text names one problem even if there are several. No state is kept between
 * calls. Object ids tie the records of a listing together.
 */
#include "sync/ServiceAnswerCheck.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace {

// Brings two spellings of a path to one: "Docs/" and "./Docs" both become "Docs", and a letter
// sent as base plus accent equals the composed one.
QString plainPath(const QString &path)
{
    QString clean = QDir::cleanPath(QLatin1Char('/') + path);
    return clean.mid(1).normalized(QString::NormalizationForm_C);
}

} // namespace

QString ServiceAnswerCheck::listing(const FilesafeObjectsTO_v2 &objects, const QString &remoteDir,
                                    const FilesafeTO_v2 &own, const QList<FilesafeTO_v2> &safes)
{
    const QString base = QDir::cleanPath(remoteDir);
    QHash<QString, QString> pathOfId;
    pathOfId.reserve(objects.size());
    for (const FilesafeObjectRecord &record : objects.objects) {
        if (record.size < 0)
            return QStringLiteral("The service listed '%1' with the size %2").arg(record.path).arg(record.size);
        // Without an id there is nothing to compare, but the size was still tested.
        if (record.objectId.isEmpty())
            continue;
        // One object cannot stand at two places: acting on either path
        // would move one file's bytes into the other.
        const auto seen = pathOfId.constFind(record.objectId);
        // The same id listed again at the same path passes.
        if (seen != pathOfId.constEnd() && *seen != record.path)
            return QStringLiteral("The service listed '%1' and '%2' as one object").arg(*seen, record.path);
        pathOfId.insert(record.objectId, record.path);
        if (base != QDir::cleanPath(QLatin1Char('/') + record.path))
            continue;
        // The synchronised folder itself: it belongs to this safe alone.
        for (const FilesafeTO_v2 &safe : safes) {
            // The own safe is left out, as its root may rightly be the synchronised folder.
            if (safe.safeId != own.safeId && !safe.rootFolderId.isEmpty() && safe.rootFolderId == record.objectId)
                return QStringLiteral("The service listed the root folder of the file safe '%1' as '%2'")
                    .arg(safe.safeName, remoteDir);
        }
    }
    return QString();
}

QString ServiceAnswerCheck::createdFolder(const FilesafeObjectsTO_v2 &objects, const QString &remotePath)
{
    // Also guards first() below, which needs a list that is not empty.
    if (objects.size() != 1)
        return QStringLiteral("answer holds %1 objects").arg(objects.size());
    const FilesafeObjectRecord &created = objects.objects.first();
    if (created.type != QLatin1String("d"))
        return QStringLiteral("answer is no folder: '%1'").arg(created.path);
    if (plainPath(created.path) != plainPath(remotePath))
        return QStringLiteral("answer names another folder: '%1'").arg(created.path);
    if (created.objectId.isEmpty())
        return QStringLiteral("answer carries no object id: '%1'").arg(created.path);
    return QString();
}
