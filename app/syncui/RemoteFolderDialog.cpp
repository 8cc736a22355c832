/*
 * Lets the user pick a folder of one file safe from a tree or create a new one there. setObjects()
 * fills the tree, and a choice leaves through folderSelected() with its path and id before the
 * dialog closes. Creating a folder takes two requests in turn: one creates it under the current
 * row, the next fetches the listing that refills the tree. Both answers reach the dialog through a
 * QPointer and are dropped once it is gone.
 */
#include "RemoteFolderDialog.h"
#include "ui_RemoteFolderDialog.h"

#include "connection/LoginBound.h"
#include "sync/FilesafeRI.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStandardItemModel>

RemoteFolderDialog::RemoteFolderDialog(FilesafeRI *filesafeRI, FilesafeTO_v2 fileSafe, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RemoteFolderDialog)
    , model(new QStandardItemModel(this))
    , fileSafe(std::move(fileSafe))
    , filesafeRI(filesafeRI)
{
    ui->setupUi(this);
    ui->treeView->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->treeView->setModel(model);
    connect(ui->treeView, &QTreeView::doubleClicked, this, &RemoteFolderDialog::treeItemDoubleClicked);
}

RemoteFolderDialog::~RemoteFolderDialog()
{
    delete ui;
}

void RemoteFolderDialog::setObjects(const FilesafeObjectsTO_v2 &objects)
{
    model->clear();
    objects.fillTreeModel(model, QStringLiteral("d"));
    const QModelIndex top = model->index(0, 0);
    // Gives the tree a current row from the start, so selecting without a click yields the top
    // folder.
    ui->treeView->setCurrentIndex(top);
    ui->treeView->expand(top);
}

// Climbs from the current row to the top, putting each name in front. The loop stops at the item
// without a parent, so the top item's name is left out: top, docs, old gives "/docs/old". The top
// item alone gives "/", and so does no current row.
QString RemoteFolderDialog::selectedPath()
{
    QStandardItem *item = model->itemFromIndex(ui->treeView->currentIndex());
    const QString name = item ? item->text() : QString();
    QString path;
    int level = 1;
    while (item && item->parent()) {
        path = path.isEmpty() ? item->text() : item->text() + QLatin1Char('/') + path;
        item = item->parent();
        ++level;
    }
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    qDebug("RemoteFolderDialog::on_selectButton_clicked: level=%d name='%s' path='%s'", level, qUtf8Printable(name),
           qUtf8Printable(path));
    return path;
}

void RemoteFolderDialog::on_cancelButton_clicked()
{
    close();
}

void RemoteFolderDialog::on_selectButton_clicked()
{
    const QString path = selectedPath();
    // Path and id are read from the same current row; the id is expected in Qt::UserRole + 1, as
    // it is when creating a folder.
    emit folderSelected(true, path, ui->treeView->currentIndex().data(Qt::UserRole + 1).toString());
    close();
}

// The index is not needed, since the click has already made that row current.
void RemoteFolderDialog::treeItemDoubleClicked(QModelIndex)
{
    on_selectButton_clicked();
}

void RemoteFolderDialog::on_pushButton_clicked()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Create Folder"), tr("Folder name"), QLineEdit::Normal,
                                               tr("New folder"), &ok);
    if (!ok || name.isEmpty())
        return;
    // The safe's root id serves when the path is "/", meaning the top item or no row; any other
    // row supplies its own id.
    QString parentId = fileSafe.rootFolderId;
    const QString path = selectedPath();
    if (!path.isEmpty() && path != QLatin1String("/"))
        parentId = ui->treeView->currentIndex().data(Qt::UserRole + 1).toString();
    // The dialog may be gone when the answer comes.
    QPointer<RemoteFolderDialog> self(this);
    filesafeRI->createFolder(parentId, name,
                             forThisLogin<FilesafeObjectsTO_v2>(
                                 filesafeRI->session(), [self](const Result<FilesafeObjectsTO_v2> &result) {
                                     if (self)
                                         self->on_remoteCreateDirFinished(result);
                                 }));
}

// The listing is fetched again after a failure too, so the tree is brought up to date either way.
void RemoteFolderDialog::on_remoteCreateDirFinished(Result<FilesafeObjectsTO_v2> result)
{
    if (!result.isOk())
        QMessageBox::warning(nullptr, tr("Folder creation"), tr("Folder could not been created."), QMessageBox::Ok);
    QPointer<RemoteFolderDialog> self(this);
    filesafeRI->getObjectInfo(fileSafe.safeId, QStringLiteral("/"), 0, QStringLiteral("d"),
                              forThisLogin<FilesafeObjectsTO_v2>(
                                  filesafeRI->session(), [self](const Result<FilesafeObjectsTO_v2> &answer) {
                                      if (self)
                                          self->on_getRemoteFolders(answer);
                                  }));
    // Keeps the user from choosing in the outdated tree until on_getRemoteFolders() enables the
    // dialog again.
    setEnabled(false);
}

void RemoteFolderDialog::on_getRemoteFolders(Result<FilesafeObjectsTO_v2> result)
{
    // Done before the result is checked, so a failed fetch leaves the old tree usable.
    setEnabled(true);
    if (result.isOk())
        setObjects(result.value());
}
