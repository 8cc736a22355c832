#include "core/DirUtil.h"

#include "core/AppLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

DirUtil::DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent)
    : QObject(parent)
    , m_locations(locations)
    , m_syncSettingsDao(syncSettingsDao)
{
}

QString DirUtil::getSyncRootPath() const
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return home + QLatin1Char('/') + (m_locations ? m_locations->localSyncDirName : QString());
}

QString DirUtil::proposeLocalFolder(const QString &name, const QString &root) const
{
    const QString base = root.isEmpty() ? getSyncRootPath() : root;
    QString cleaned = name;
    cleaned.replace(QLatin1Char('\\'), QLatin1Char('_'));
    cleaned.replace(QRegularExpression(QStringLiteral("[./:]")), QStringLiteral("_"));
    const QString path = base + QLatin1Char('/') + cleaned;
    QString candidate = path;
    for (int counter = 2; QFileInfo(candidate).isDir() && counter < 100; ++counter)
        candidate = path + QLatin1Char('_') + QString::number(counter) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
}
