#pragma once

#include "connection/Result.h"
#include "database/FilesafeTO_v2.h"
#include "sync/FilesafeObjectsTO_v2.h"

#include <QDialog>
#include <QModelIndex>

class FilesafeRI;
class QStandardItemModel;

namespace Ui {
class RemoteFolderDialog;
}

// Picks a folder inside one file safe for a new sync setting; new remote
// folders can be created on the way.
class RemoteFolderDialog : public QDialog
{
    Q_OBJECT
public:
    RemoteFolderDialog(FilesafeRI *filesafeRI, FilesafeTO_v2 fileSafe, QWidget *parent = nullptr);
    ~RemoteFolderDialog() override;

    void setObjects(const FilesafeObjectsTO_v2 &objects);
    QString selectedPath();

signals:
    void folderSelected(bool ok, QString fullPath, QString folderId);

private slots:
    void on_cancelButton_clicked();
    void on_selectButton_clicked();
    void treeItemDoubleClicked(QModelIndex index);
    void on_pushButton_clicked();
    void on_remoteCreateDirFinished(Result<FilesafeObjectsTO_v2> result);
    void on_getRemoteFolders(Result<FilesafeObjectsTO_v2> result);

private:
    Ui::RemoteFolderDialog *ui;
    QStandardItemModel *model;
    FilesafeTO_v2 fileSafe;
    FilesafeRI *filesafeRI;
};
