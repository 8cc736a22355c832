/*
 * Turns one JSON object into a record and tells where its path lies in the folder tree. The path
 * tests compare whole parts between slashes rather than text prefixes, so leading, trailing and
 * doubled slashes make no difference. The modification time stays the text that was received until
 * toFileObject parses it.
 */
#include "sync/FilesafeObjectRecord.h"

#include "connection/base/JsonReader.h"
#include "core/TextUtil.h"

#include <QStringList>

namespace {

QStringList pathParts(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The caller must make sure that parts is at least as long as prefix, since at() does not allow an
// index past the end. An empty prefix matches everything.
bool startsWithParts(const QStringList &parts, const QStringList &prefix)
{
    for (int i = 0; i < prefix.size(); ++i) {
        if (parts.at(i) != prefix.at(i))
            return false;
    }
    return true;
}

// The type and access texts repeat in every record of a listing: shared
// constants instead of one copy per record.
QString shared(const QString &text)
{
    static const QString file = QStringLiteral("f");
    static const QString folder = QStringLiteral("d");
    static const QString all = QStringLiteral("rcud");
    for (const QString *known : {&file, &folder, &all}) {
        // Returning the constant shares its character data through QString's reference count, and
        // the equal text that came in can be freed. Other texts pass through as they are.
        if (text == *known)
            return *known;
    }
    return text;
}

} // namespace

FilesafeObjectRecord::FilesafeObjectRecord() = default;

bool FilesafeObjectRecord::fromJson(const QJsonObject &object)
{
    using namespace JsonReader;
    bool ok = false;
    QString error;
    // Values are collected in locals and assigned after the last key was read, so a failure at any
    // key leaves the previous record whole. The first key that fails supplies the error text.
    const QString newObjectId = getString(object, QStringLiteral("object_id"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }
    const QString newPath = getString(object, QStringLiteral("path"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }
    const qint64 newSize = getInt64(object, QStringLiteral("size"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }
    const QString newMtime = getString(object, QStringLiteral("mtime"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }
    const QString newAccess = getString(object, QStringLiteral("access"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }
    const QString newType = getString(object, QStringLiteral("type"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }
    const QString newChecksum = getString(object, QStringLiteral("checksum"), true, &ok, &error);
    if (!ok) { m_error = error; return false; }

    objectId = newObjectId;
    path = newPath;
    size = newSize;
    mtime = newMtime;
    access = shared(newAccess);
    type = shared(newType);
    checksum = newChecksum;
    m_error.clear();
    return true;
}

QString FilesafeObjectRecord::getName() const
{
    const QStringList parts = pathParts(path);
    return parts.isEmpty() ? QString() : parts.last();
}

bool FilesafeObjectRecord::isDirectChildOf(const QString &folderPath) const
{
    const QStringList parts = pathParts(path);
    const QStringList folder = pathParts(folderPath);
    // The size test comes first and guards startsWithParts. "a/b" is a direct child of "a" (2 == 1
    // + 1), "a/b/c" is not. An empty folder path has no parts and stands for the root.
    return parts.size() == folder.size() + 1 && startsWithParts(parts, folder);
}

bool FilesafeObjectRecord::isWithin(const QString &folderPath) const
{
    const QStringList parts = pathParts(path);
    const QStringList folder = pathParts(folderPath);
    // A folder counts as within itself, and "ab/c" is not within "a". A record with an empty path
    // is within nothing, not even the root.
    return !parts.isEmpty() && parts.size() >= folder.size() && startsWithParts(parts, folder);
}

FileObject FilesafeObjectRecord::toFileObject() const
{
    return FileObject(objectId, path, size, QDateTime(), parseServerDateTime(mtime), access, type, checksum);
}

QString FilesafeObjectRecord::toString() const
{
    // The seven texts go in through one arg() call, so a "%1" inside a path is not taken for a
    // placeholder.
    return QStringLiteral("{objectId:'%1',path:'%2',size:'%3',mtime:'%4',access:'%5',type:'%6',checksum:'%7'}")
        .arg(objectId, path, QString::number(size), mtime, access, type, checksum);
}
