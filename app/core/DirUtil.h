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
    // For tests: another file manager (see setGraphicalShell).
    DirUtil(AppLocations *locations, SyncSettingsDao *syncSettingsDao, std::unique_ptr<GraphicalShell> shell,
            QObject *parent = nullptr);
    ~DirUtil() override;

    QString getSyncRootPath() const;
    QString proposeLocalFolder(const QString &name, const QString &root) const;
    static bool isNestedPath(const QString &a, const QString &b);
    // Views and dialogs reach the file manager without an instance at hand.
    static void showInGraphicalShell(const QString &path);
    // The file manager every caller reaches; tests put a recording one here.
    static void setGraphicalShell(std::unique_ptr<GraphicalShell> shell);

    static QString uniqueFolderPath(const QString &path);

private:
    AppLocations *m_locations;
    SyncSettingsDao *m_syncSettingsDao;
    PlaceholderExpander m_expander;
};
