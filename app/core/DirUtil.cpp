#include "core/DirUtil.h"

#include "core/AppLocations.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

DirUtil::DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent)
    : QObject(parent)
    , m_locations(locations)
    , m_syncSettingsDao(syncSettingsDao)
{
}

QString DirUtil::getSyncRootPath() const
{
    return QDir::homePath() + QLatin1Char('/') + m_locations->localSyncDirName;
}

void DirUtil::showInGraphicalShell(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        qDebug("DirUtil::showInGraphicalShell: path does not exist: '%s'", qUtf8Printable(path));
        return;
    }
    // The desktop's file manager over its freedesktop interface.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    QDBusConnection::sessionBus().asyncCall(call);
}
