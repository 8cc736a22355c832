/*
 * Sets or clears a folder icon through m_sink once driveReady allows it. Each slot then checks
 * that the directory exists and compares the icon the sink reports, so repeated signals for the
 * same setting cause no further writes.
 */
#include "core/application/IconOverlay.h"

#include "core/FolderIconSink.h"
#include "core/ProgramPictures.h"
#include "sync/IFileSystemDriverManager.h"

#include <QFileInfo>
#include <QUrl>

IconOverlay::IconOverlay(IFileSystemDriverManager *driverManager, AppLocations *locations)
    : IconOverlay(driverManager, locations, FolderIconSink::create())
{
}

IconOverlay::IconOverlay(IFileSystemDriverManager *driverManager, AppLocations *locations,
                         std::unique_ptr<FolderIconSink> sink)
    : QObject(nullptr)
    , m_driverManager(driverManager)
    , m_locations(locations)
    , m_sink(std::move(sink))
{
}

IconOverlay::~IconOverlay() = default;

QString IconOverlay::iconUri()
{
    return QUrl::fromLocalFile(folderIconPath()).toString();
}

bool IconOverlay::driveReady(const SyncSetting &setting) const
{
    // Plain folders are ready at once. An encrypted one needs a driver manager that reports
    // RUNNING, so without a manager it is never touched.
    if (!setting.isEncrypted())
        return true;
    return m_driverManager && m_driverManager->daemonStatus(setting) == orbelin::daemon::api::RUNNING;
}

void IconOverlay::addOverlay(SyncSetting setting)
{
    if (!driveReady(setting))
        return;
    const QString folder = setting.localDir();
    if (!QFileInfo(folder).isDir())
        return;
    // addOverlay runs on every status change of a drive, so an icon already in place ends it here.
    if (m_sink->icon(folder) == iconUri())
        return;
    m_sink->setIcon(folder, iconUri());
}

void IconOverlay::removeOverlay(SyncSetting setting)
{
    if (!driveReady(setting))
        return;
    const QString folder = setting.localDir();
    if (!QFileInfo(folder).isDir() || m_sink->icon(folder).isEmpty())
        return;
    m_sink->clearIcon(folder);
}
