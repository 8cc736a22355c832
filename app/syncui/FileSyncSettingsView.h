/*
 * Declares the settings page and the state it keeps between calls: its widgets, the menu actions,
 * the current model and whether a sync is running. It is built with a DAO and a factory for row
 * widgets, and it learns of the start and the end of each sync through its public slots, which
 * lock and unlock the buttons.
 */
#pragma once

#include "database/SyncSetting.h"
#include "syncui/IFileSyncSettingsView.h"

#include <QItemSelection>
#include <QModelIndex>

#include <functional>

class ISettingsSyncSettingView;
class QAction;
class QMenu;
class QStandardItemModel;
class QTimer;
class SyncSettingsDao;

namespace Ui {
class FileSyncSettingsView;
}

// The "Synchronized Folders" page: the user's sync settings, one row widget
// each, and the details of the selected one. It keeps no data of its own:
// every rebuild reads the settings again.
class FileSyncSettingsView : public IFileSyncSettingsView
{
    Q_OBJECT
public:
    using RowFactory = std::function<ISettingsSyncSettingView *(const SyncSetting &, QWidget *)>;

    // The DAO is used but not owned, so it must outlive the view. The factory may be empty or
    // return null; such rows get no widget.
    FileSyncSettingsView(SyncSettingsDao *dao, RowFactory rowFactory, QWidget *parent = nullptr);
    ~FileSyncSettingsView() override;

public slots:
    void on_syncStarted() override;
    void reloadSyncSettings() override;
    void syncFinished(int nDone, int nFailed, QList<SyncAction> executedSyncActions) override;
    void syncCanceled() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_syncSettingsSortOrderChanged(int col, Qt::SortOrder order);
    void on_addSettingButton_clicked();
    void on_deleteSettingButton_clicked();
    void on_tableView_clicked(QModelIndex index);
    void on_tableViewSelectionChanged(QItemSelection selected, QItemSelection deselected);
    void on_autoSyncCheckBoxStateChanged(int arg1);
    void on_syncSettingNowButton_clicked();
    void on_openFolderInFileManager();
    void on_tableView_customContextMenuRequested(QPoint pos);
    void on_doubleClickSetting(QModelIndex index);
    void on_remoteStateChanged(int settingId, SyncSetting::RemoteState remoteState);
    void on_showLocalFolderButton_clicked();
    void on_removeAllButton_clicked();
    // This and the next two return a copy, which stays valid when the list is rebuilt.
    SyncSetting getCurrentSyncSetting();
    SyncSetting getSyncSettingFromCell(QModelIndex cellIndex);
    SyncSetting getSyncSettingFromRow(int rowIndex);

private:
    void setSyncing(bool syncing);
    void showFolderStates();
    void fillTable(const QList<SyncSetting> &settings);
    void updateRowWidgets();
    void resizeTable();
    // Gives -1 unless exactly one row is selected.
    int selectedRow();
    void selectRow(int row);
    void followSelectionModel();
    void showCurrentRow();
    void highlightRow(int row);
    void logRowPlaces();
    int selectedSettingId();
    void selectSetting(int settingId);
    void setRemoveAllVisible(bool visible);
    void showDetails(const SyncSetting &setting, bool localFolderReadable);
    void clearDetails();

    // Deleted in the destructor, while the menu and its actions are freed through their Qt
    // parents.
    Ui::FileSyncSettingsView *ui;
    QMenu *m_contextMenu;
    QAction *m_syncAction;
    QAction *m_deleteAction;
    QAction *m_addAction;
    QAction *m_showAction;
    QAction *m_cancelAction;
    QString m_showTemplate;
    // Changed only by setSyncing, so that the flag and the buttons agree.
    bool m_syncing = false;
    SyncSettingsDao *m_dao;
    RowFactory m_rowFactory;
    // Null until the first fillTable and replaced by each later one, so pointers to its items must
    // not be kept.
    QStandardItemModel *m_model = nullptr;
    QTimer *m_placesTimer = nullptr;
};
