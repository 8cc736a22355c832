#pragma once

#include "database/FilesafeTO_v2.h"

#include <QFrame>
#include <QList>

class AppLocations;
class DirUtil;
class LocalFolderView;
class QCheckBox;
class SyncSettingsDao;

namespace Ui {
class AdvancedStorageLocationView;
}

// One row per file safe: whether it is synchronised, its local folder
// (proposed under a base folder, or picked) and whether it is encrypted;
// createSyncSettings turns the checked rows into sync settings.
class AdvancedStorageLocationView : public QFrame
{
    Q_OBJECT
public:
    AdvancedStorageLocationView(DirUtil *dirUtil, AppLocations *appLocations, int displayLength,
                                SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr);
    ~AdvancedStorageLocationView() override;

    void setDefaultFolder(const QString &folder);
    void setFileSafes(const QList<FilesafeTO_v2> &fileSafes);
    // Checks the checked rows against each other and the folder rules,
    // creates every folder, then stores the settings. False (after a
    // message) at the first failure; settings stored before it stay.
    bool createSyncSettings(bool autoSync);
    Qt::CheckState selectAllCheckState() const;
    void hideChangeDefaultFolderButton();

    bool checkForAlreadyExistingLocalPath(const QString &path) const;
    bool checkForSharedParentFolder(const QString &newPath, const QString &ownPath) const;

signals:
    void selectAllCheckBox_stateChanged(int newState);

private slots:
    void on_selectAllCheckBox_stateChanged(int newState);
    void on_rowCheckBoxClicked(bool checked);
    void on_selectAllCheckBox_clicked();
    void on_changeDefaultFolderClicked(bool value);

private:
    void fillTable();
    void createRowWidgets();
    void adjustColumns();
    QCheckBox *rowCheckBox(int row) const;
    QCheckBox *encryptedCheckBox(int row) const;
    LocalFolderView *folderView(int row) const;

    Ui::AdvancedStorageLocationView *ui;
    QList<FilesafeTO_v2> m_fileSafes;
    QString m_defaultFolder;
    int m_displayLength;
    bool m_encryptionEnabled;
    DirUtil *m_dirUtil;
    SyncSettingsDao *m_syncSettingsDao;
};
