/*
 * Picks local paths for new synchronised folders, compares paths and opens them on the desktop. A
 * proposal starts from the given root, or the sync root when that is empty, has its name reduced
 * to one path component and is then numbered past folders already there. Nothing is created on
 * disk.
 */
#include "core/DirUtil.h"

#include "core/AppLocations.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

DirUtil::DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent)
    : QObject(parent)
    , m_locations(locations)
    , m_syncSettingsDao(syncSettingsDao)
{
}

DirUtil::~DirUtil() = default;

QString DirUtil::getSyncRootPath() const
{
    const QString name = m_locations ? m_locations->localSyncDirName : QString();
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + name);
}

// Slashes of both kinds, dots and colons become underscores, so the name cannot add levels or
// climb out of base: "a/b:c.d" gives "a_b_c_d".
QString DirUtil::proposeLocalFolder(const QString &name, const QString &root) const
{
    const QString base = root.isEmpty() ? getSyncRootPath() : root;
    QString cleaned = name;
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('_'));
    cleaned.replace(QRegularExpression(QStringLiteral("[./:]")), QStringLiteral("_"));
    return uniqueFolderPath(base + QLatin1Char('/') + cleaned);
}

// Tries path, then path_2, path_3 and so on up to path_99: with Docs and Docs_2 present, Docs_3 is
// returned.
QString DirUtil::uniqueFolderPath(const QString &path)
{
    QString candidate = path;
    int counter = 2;
    while (QFileInfo(candidate).isDir() && counter < 100) {
        candidate = path + QLatin1Char('_') + QString::number(counter);
        ++counter;
    }
    return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
}

// True in either direction and for equal paths. The added slash keeps /a/b from matching /a/bc.
bool DirUtil::isNestedPath(const QString &a, const QString &b)
{
    QString first = QDir::fromNativeSeparators(a);
    QString second = QDir::fromNativeSeparators(b);
    if (!first.endsWith(QLatin1Char('/')))
        first += QLatin1Char('/');
    if (!second.endsWith(QLatin1Char('/')))
        second += QLatin1Char('/');
    return first.startsWith(second) || second.startsWith(first);
}

void DirUtil::showInGraphicalShell(const QString &path) const
{
    if (!QFileInfo::exists(path)) {
        qDebug("DirUtil::showInGraphicalShell: path does not exist: '%s'", qUtf8Printable(path));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
