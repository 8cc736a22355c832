#pragma once

#include "database/FilesafeTO_v2.h"

#include <QFrame>
#include <QList>

class AppLocations;
class DirUtil;
class QCheckBox;
class QLabel;
class QTableWidget;
class SyncSettingsDao;

// The user's file safes, one checkable row each, with the local folder each
// would be synchronised to (reduced form: folders are proposed, not edited).
class AdvancedStorageLocationView : public QFrame
{
    Q_OBJECT
public:
    AdvancedStorageLocationView(DirUtil *dirUtil, AppLocations *appLocations, int maxPathLength,
                                SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr);

    void setDefaultFolder(const QString &folder);
    void setFileSafes(const QList<FilesafeTO_v2> &safes);
    Qt::CheckState selectAllCheckState() const;
    // One sync setting per checked row, in table order; stops at the first
    // local folder that cannot be created.
    void createSyncSettings(bool automatic);

signals:
    void selectAllCheckBox_stateChanged(int state);

private:
    void rebuild();
    void updateSelectAll();
    void onSelectAllClicked(bool checked);

    DirUtil *m_dirUtil;
    AppLocations *m_appLocations;
    int m_maxPathLength;
    SyncSettingsDao *m_syncSettingsDao;
    QString m_defaultFolder;
    QList<FilesafeTO_v2> m_safes;
    QStringList m_folders;
    QLabel *m_defaultFolderLabel;
    QCheckBox *m_selectAll;
    QTableWidget *m_table;
};
