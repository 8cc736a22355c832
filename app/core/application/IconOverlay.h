#pragma once

#include "database/SyncSetting.h"

#include <QObject>

#include <memory>

class AppLocations;
class FolderIconSink;
class IFileSystemDriverManager;

// Gives every synchronised folder the client's folder icon, and takes it
// away when the setting goes. An encrypted folder is touched only while its
// drive runs, since before that the folder is not the user's view.
class IconOverlay : public QObject
{
    Q_OBJECT
public:
    IconOverlay(IFileSystemDriverManager *driverManager, AppLocations *locations);
    IconOverlay(IFileSystemDriverManager *driverManager, AppLocations *locations,
                std::unique_ptr<FolderIconSink> sink);
    ~IconOverlay() override;

    static QString iconUri();

public slots:
    void addOverlay(SyncSetting setting);
    void removeOverlay(SyncSetting setting);

private:
    bool driveReady(const SyncSetting &setting) const;

    IFileSystemDriverManager *m_driverManager;
    AppLocations *m_locations;
    std::unique_ptr<FolderIconSink> m_sink;
};
