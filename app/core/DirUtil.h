/*
 * Proposes local folder paths, tests two paths for nesting and opens a path on the desktop. The
 * objects passed to the constructor are kept as plain pointers and are not deleted here.
 */
#pragma once

#include <QObject>

class AppLocations;
class SyncSettingsDao;

// Where new synchronised folders go, and showing paths in the file manager.
class DirUtil : public QObject
{
    Q_OBJECT
public:
    DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent = nullptr);
    ~DirUtil() override;

    QString getSyncRootPath() const;
    QString proposeLocalFolder(const QString &name, const QString &root) const;
    static bool isNestedPath(const QString &a, const QString &b);
    void showInGraphicalShell(const QString &path) const;

    static QString uniqueFolderPath(const QString &path);

private:
    AppLocations *m_locations;
    SyncSettingsDao *m_syncSettingsDao;
};
