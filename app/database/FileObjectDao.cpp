/*
 * Turns FileObject values into rows of fs_object and back, with each statement limited to one sync
 * setting. Values are bound to placeholders, statements run through R9Database::exec, and file
 * times pass through its conversions in both directions. Access and disk path have no column here,
 * so an object that was stored and loaded again comes back without them.
 */
#include "database/FileObjectDao.h"

#include "core/TextUtil.h"
#include "database/R9Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Columns are taken by position, so a SELECT whose rows come here must keep the order object_id,
// path, size, local_mtime, remote_mtime, type, checksum.
FileObject fromRow(const QSqlQuery &query)
{
    return FileObject(query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
                      R9Database::toFileTime(query.value(3)), R9Database::toFileTime(query.value(4)),
                      QString(), query.value(5).toString(), query.value(6).toString());
}

} // namespace

FileObjectDao::FileObjectDao(R9Database *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

void FileObjectDao::store(const FileObject &object, int settingId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO fs_object (object_id, path, setting_id, checksum, local_mtime, remote_mtime, "
        "type, size)  VALUES (:object_id, :path, :setting_id, :checksum, :local_mtime, "
        ":remote_mtime, :type, :size)"));
    query.bindValue(QStringLiteral(":object_id"), object.getObjectId());
    query.bindValue(QStringLiteral(":path"), object.getPath());
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    query.bindValue(QStringLiteral(":checksum"), object.getChecksum());
    query.bindValue(QStringLiteral(":local_mtime"), R9Database::fromFileTime(object.getLocalMtime()));
    query.bindValue(QStringLiteral(":remote_mtime"), R9Database::fromFileTime(object.getRemoteMtime()));
    query.bindValue(QStringLiteral(":type"), object.getType());
    query.bindValue(QStringLiteral(":size"), object.getSize());
    m_db->exec(query);
    // The query is active only after it ran successfully, so a failed insert logs no row id.
    if (query.isActive()) {
        qDebug("FileObjectDao::store: insert into fs_object: oid:%lld syncsettings[s%d] path:'%s'",
               query.lastInsertId().toLongLong(), settingId,
               qUtf8Printable(escapeNonPrintable(object.getPath())));
    }
}

// The path is matched against the stored text, so it must be in the form getPath returns. A path
// without a row deletes nothing.
void FileObjectDao::remove(const QString &path, int settingId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM fs_object WHERE setting_id = :setting_id AND path = :path"));
    query.bindValue(QStringLiteral(":setting_id"), settingId);
    query.bindValue(QStringLiteral(":path"), path);
    m_db->exec(query);
}

FileObjectHash FileObjectDao::getList(int settingId)
{
    // Without a callback nothing can end the read early, so the flag is not looked at.
    bool ok = true;
    return getList(settingId, std::function<bool()>(), &ok);
}

FileObjectHash FileObjectDao::getList(int settingId, const std::function<bool()> &betweenRows, bool *ok)
{
    *ok = true;
    QSqlQuery query;
    // Rows are read once, in order: no cache of them in the query. The
    // table is read in its own order, not through the (setting, path)
    // index, whose order sends every row to another page of the table.
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT object_id, path, size, local_mtime, remote_mtime, type, "
                                 "checksum FROM fs_object NOT INDEXED WHERE setting_id = :settingsId"));
    query.bindValue(QStringLiteral(":settingsId"), settingId);
    FileObjectHash result;
    if (m_db->exec(query)) {
        int rows = 0;
        while (query.next()) {
            const FileObject object = fromRow(query);
            // The key is the path, so if two rows had the same one, the later would replace the
            // earlier.
            result.insert(object.getPath(), object);
            // The callback is asked after rows 256, 512 and so on; a table of 255 rows never calls
            // it. The row just read is already in the result when the read is ended.
            if (betweenRows && ++rows % 256 == 0 && !betweenRows()) {
                *ok = false;
                break;
            }
        }
    }
    return result;
}

FileObject FileObjectDao::get(const QString &path, int settingId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT object_id, path, size, local_mtime, remote_mtime, type, "
                                 "checksum FROM fs_object WHERE setting_id = :settingsId AND path = :path"));
    query.bindValue(QStringLiteral(":settingsId"), settingId);
    query.bindValue(QStringLiteral(":path"), path);
    if (m_db->exec(query) && query.next())
        return fromRow(query);
    // A path that is not found and a query that fails both give an empty object, which isValid
    // tells apart from a real one.
    return FileObject();
}
