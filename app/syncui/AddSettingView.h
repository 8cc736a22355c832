/*
 * Declares the slots and shared state of a dialog that is driven by signals. Lists of safes and of
 * remote folders arrive as Result values in their own slots, so either can carry a failure instead
 * of data, while other slots react to the table, the buttons and the page changes.
 */
#pragma once

#include "connection/Result.h"
#include "database/FileSafeDao.h"
#include "sync/FilesafeObjectsTO_v2.h"

#include <QDialog>
#include <QModelIndex>
#include <QPointer>

class AppLocations;
class DirUtil;
class FileSafeDao;
class FilesafeRI;
class QMovie;
class RemoteFolderDialog;
class SyncSettingsDao;

namespace Ui {
class AddSettingView;
}

// The "Add New Setting" wizard: pairs a file safe (whole, or one of its
// folders) with a local folder and stores the new sync setting.
class AddSettingView : public QDialog
{
    Q_OBJECT
public:
    AddSettingView(DirUtil *dirUtil, FileSafeDao *fileSafeDao, AppLocations *locations, FilesafeRI *filesafeRI,
                   SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr,
                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~AddSettingView() override;

protected:
    // Sees the events of objects that had this dialog installed as their event filter; returning
    // true keeps an event from its target.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_getFilesafes(Result<FileSafes> safes);
    void on_tableWidget_doubleClicked(QModelIndex index);
    void on_tableWidget_clicked(QModelIndex index);
    void on_localFolderButton_clicked();
    void on_remoteFolderButton_clicked();
    void on_remoteFolderComboBox_currentIndexChanged(int index);
    void on_getRemoteFolders(Result<FilesafeObjectsTO_v2> result);
    void on_remoteFolderSelected(bool ok, QString fullPath, QString folderId);
    void forward();
    void backward();
    void save();
    void updateButtonBar();
    void toggleReadMore(bool visible);

private:
    QString currentSafeId() const;

    Ui::AddSettingView *ui;
    DirUtil *m_dirUtil;
    FileSafeDao *m_fileSafeDao;
    AppLocations *m_locations;
    FilesafeRI *m_filesafeRI;
    SyncSettingsDao *m_syncSettingsDao;
    bool m_localFolderChosen = false;
    // Turns null by itself when the dialog it points to is deleted, so it has to be tested before
    // use.
    QPointer<RemoteFolderDialog> m_remoteFolderDialog;
    QString m_remoteFolderId;
    QMovie *m_spinner = nullptr;
};
