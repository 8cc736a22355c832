#pragma once

#include "database/SyncSetting.h"

#include <QFrame>
#include <QList>

class AdvancedStorageLocationView;
class SyncSettingsDao;

namespace Ui {
class LocalFolderView;
}

// The local folder of one file safe in the storage-location table; the user
// may pick another one, which must not collide with the other rows.
class LocalFolderView : public QFrame
{
    Q_OBJECT
public:
    LocalFolderView(int displayLength, SyncSettingsDao *syncSettingsDao, AdvancedStorageLocationView *owner);
    ~LocalFolderView() override;

    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    // Settings the user agreed to replace with this folder; removed only
    // when the new setting is stored.
    QList<SyncSetting> replacedSettings() const { return m_replaced; }

private slots:
    void on_changeFolder_clicked();

private:
    void showFolder(int length);

    Ui::LocalFolderView *ui;
    QString m_folder;
    int m_displayLength;
    AdvancedStorageLocationView *m_owner;
    SyncSettingsDao *m_syncSettingsDao;
    QList<SyncSetting> m_replaced;
};
