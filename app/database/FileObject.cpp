/*
 * Keeps an object's path in normalisation form C as its key and, beside it, the spelling on disk
 * only where the two differ. Name, parent and depth are worked out from the path on request, by
 * direct splitting for clean paths and through QDir::cleanPath for the rest. The constructors and
 * the destructor share one process-wide count of living objects.
 */
#include "database/FileObject.h"

#include <QDir>
#include <QStringList>

#include <atomic>

namespace {

// Atomic, so that objects made and destroyed on different threads are still counted correctly.
std::atomic<int> liveObjects{0};

QStringList cleanParts(const QString &path)
{
    return QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// The few short texts that every object repeats (its type, the access of a
// listed object) as shared constants: a status map of 100,000 objects would
// otherwise hold 200,000 small copies of them.
QString shared(const QString &text)
{
    static const QString file = QStringLiteral("f");
    static const QString folder = QStringLiteral("d");
    static const QString all = QStringLiteral("rcud");
    static const QString readWrite = QStringLiteral("rw");
    static const QString read = QStringLiteral("r");
    for (const QString *known : {&file, &folder, &all, &readWrite, &read}) {
        if (text == *known)
            return *known;
    }
    // A text outside the list passes through unchanged, so sharing never alters a value.
    return text;
}

} // namespace

FileObject::FileObject()
{
    ++liveObjects;
}

FileObject::FileObject(const QString &objectId, const QString &path, qint64 size,
                       const QDateTime &localMtime, const QDateTime &remoteMtime, const QString &access,
                       const QString &type, const QString &checksum)
    : m_objectId(objectId)
    , m_path(path.isEmpty() ? path : nfc(path))
    , m_size(size)
    , m_localMtime(localMtime)
    , m_remoteMtime(remoteMtime)
    , m_access(shared(access))
    , m_type(shared(type))
    , m_checksum(checksum)
{
    ++liveObjects;
}

// Written out because a copy must raise the count. A field added to the class must be added here
// too, or copies silently lose it.
FileObject::FileObject(const FileObject &other)
    : m_objectId(other.m_objectId)
    , m_path(other.m_path)
    , m_size(other.m_size)
    , m_localMtime(other.m_localMtime)
    , m_remoteMtime(other.m_remoteMtime)
    , m_access(other.m_access)
    , m_type(other.m_type)
    , m_checksum(other.m_checksum)
    , m_diskPath(other.m_diskPath)
{
    ++liveObjects;
}

// Both objects already exist, so assignment leaves the count alone.
FileObject &FileObject::operator=(const FileObject &other) = default;

FileObject::~FileObject()
{
    --liveObjects;
}

void FileObject::setDiskPath(const QString &diskPath)
{
    // An equal spelling is kept as empty; getDiskPath then falls back to the path and no second
    // string is held.
    m_diskPath = diskPath == m_path ? QString() : diskPath;
}

bool FileObject::isCleanRelativePath(const QString &path)
{
    const QChar *c = path.constData();
    const int n = path.size();
    if (n == 0)
        return false;
    int partStart = 0;
    // Runs one step past the last character, so that the end closes the final part as a slash
    // would. In "a/" the slash closes "a", then the end at i = 2 finds a part of length 0 and the
    // path is refused.
    for (int i = 0; i <= n; ++i) {
        if (i < n && c[i] != QLatin1Char('/'))
            continue;
        const int length = i - partStart;
        if (length == 0)
            return false;
        // Only a part made up entirely of one or two dots is refused; ".git" and "..." pass.
        if (c[partStart] == QLatin1Char('.')
            && (length == 1 || (length == 2 && c[partStart + 1] == QLatin1Char('.'))))
            return false;
        partStart = i + 1;
    }
    return true;
}

// The path operations split a clean path at its slashes directly; any
// other path goes through path cleaning first.
QString FileObject::getName() const
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path.
    if (isCleanRelativePath(m_path))
        return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
    const QStringList parts = cleanParts(m_path);
    return parts.isEmpty() ? QString() : parts.last();
}

QString FileObject::getParentPath() const
{
    if (isCleanRelativePath(m_path)) {
        const int slash = m_path.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : m_path.left(slash);
    }
    QStringList parts = cleanParts(m_path);
    if (parts.size() < 2)
        return QString();
    parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

int FileObject::getDepth() const
{
    // "a/b/c" has two slashes and depth 3; an empty path is not clean and gets depth 0 below.
    if (isCleanRelativePath(m_path))
        return m_path.count(QLatin1Char('/')) + 1;
    return cleanParts(m_path).size();
}

bool FileObject::makeRelativeTo(const QString &base)
{
    const QString cleanedBase = QDir::cleanPath(base);
    // An empty or root base has nothing to cut off, which counts as success.
    if (base.isEmpty() || cleanedBase.isEmpty() || cleanedBase == QLatin1String("/"))
        return true;
    const QStringList baseParts = nfc(base).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList parts = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The object must lie below the base: the base itself would be left with an empty path. On
    // false the object is unchanged.
    if (baseParts.size() >= parts.size())
        return false;
    for (int i = 0; i < baseParts.size(); ++i) {
        // Whole parts are compared, so base "doc" does not match "docs/a".
        if (baseParts.at(i) != parts.at(i))
            return false;
    }
    parts = parts.mid(baseParts.size());
    if (!m_diskPath.isEmpty()) {
        // Normalisation changes letters, not slashes, so the same number of parts is cut from the
        // disk spelling.
        const QStringList diskParts = m_diskPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        m_diskPath = diskParts.mid(baseParts.size()).join(QLatin1Char('/'));
    }
    m_path = parts.join(QLatin1Char('/'));
    // If the spellings differed only in the parts cut off, the disk path returns to its empty
    // state.
    if (m_diskPath == m_path)
        m_diskPath.clear();
    return true;
}

bool FileObject::operator==(const FileObject &other) const
{
    // Size, times and checksum play no part, so equality cannot tell whether a file has changed.
    return nfc(m_path) == nfc(other.m_path);
}

bool FileObject::operator<(const FileObject &other) const
{
    return nfc(m_path) < nfc(other.m_path);
}

int FileObject::instanceCount()
{
    return liveObjects.load();
}
