#pragma once

#include "core/PlaceholderExpander.h"

#include <QObject>

#include <memory>

class AppLocations;
class GraphicalShell;
class SyncSettingsDao;

// Where new synchronised folders go, and showing paths in the file manager.
class DirUtil : public QObject
{
    Q_OBJECT
public:
    DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, QObject *parent = nullptr);
    // For tests: another file manager.
    DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, std::unique_ptr<GraphicalShell> shell,
            QObject *parent = nullptr);
    ~DirUtil() override;

    QString getSyncRootPath() const;
    QString proposeLocalFolder(const QString &name, const QString &root) const;
    static bool isNestedPath(const QString &a, const QString &b);
    void showInGraphicalShell(const QString &path) const;

    static QString uniqueFolderPath(const QString &path);

private:
    AppLocations *m_locations;
    SyncSettingsDao *m_syncSettingsDao;
    std::unique_ptr<GraphicalShell> m_shell;
    PlaceholderExpander m_expander;
};
