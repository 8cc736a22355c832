#pragma once

#include <QObject>
#include <QString>

class AppLocations;
class SyncSettingsDao;

// Where new synchronised folders go, and showing a path in the file manager
// (reduced form).
class DirUtil : public QObject
{
    Q_OBJECT
public:
    DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent = nullptr);

    QString getSyncRootPath() const;
    // Opens the file manager with the path selected; a missing path only logs.
    static void showInGraphicalShell(const QString &path);

private:
    AppLocations *m_locations;
    SyncSettingsDao *m_syncSettingsDao;
};
