#pragma once

#include <QObject>
#include <QString>

class AppLocations;
class SyncSettingsDao;

// Where new synchronised folders go (reduced form).
class DirUtil : public QObject
{
    Q_OBJECT
public:
    DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent = nullptr);

    // The user's home folder followed by the brand's folder name.
    QString getSyncRootPath() const;
    // A folder below root (the sync root when empty) named after the space that does not exist yet.
    QString proposeLocalFolder(const QString &name, const QString &root) const;

private:
    AppLocations *m_locations;
    SyncSettingsDao *m_syncSettingsDao;
};
