/*
 * Shows one folder path, shortened in the middle to fit and complete in the tooltip, and lets the
 * user pick another. A picked folder first passes the dialog helper and then the owner's checks
 * for duplicates and shared parents. Only then does it replace the current folder, together with
 * the settings the user agreed to replace; a cancelled or refused pick changes nothing.
 */
#include "LocalFolderView.h"
#include "ui_LocalFolderView.h"

#include "core/TextUtil.h"
#include "syncui/AdvancedStorageLocationView.h"
#include "syncui/DialogHelper.h"

#include <QDir>
#include <QMessageBox>

LocalFolderView::LocalFolderView(int displayLength, SyncSettingsDao *syncSettingsDao,
                                 AdvancedStorageLocationView *owner)
    : QFrame(owner)
    , ui(new Ui::LocalFolderView)
    , m_displayLength(displayLength)
    , m_owner(owner)
    , m_syncSettingsDao(syncSettingsDao)
{
    ui->setupUi(this);
}

LocalFolderView::~LocalFolderView()
{
    delete ui;
}

void LocalFolderView::showFolder(int length)
{
    ui->folderPath->setText(QDir::toNativeSeparators(elideMiddle(m_folder, length)));
    ui->folderPath->setToolTip(QDir::toNativeSeparators(m_folder));
}

void LocalFolderView::setFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(folder);
    // Agreed replacements belong to the pick they came from, so a folder set from outside drops
    // them.
    m_replaced.clear();
    showFolder(74);
}

void LocalFolderView::on_changeFolder_clicked()
{
    DialogHelper helper(m_syncSettingsDao);
    const QString f = helper.pickValidFolder(this, tr("Select your local ${APP_NAME} folder"));
    if (f.isEmpty())
        return;
    // Picking the current folder again skips the owner's checks but still takes over the helper's
    // new list of replaced settings.
    if (m_owner && f != m_folder) {
        const bool dup = m_owner->checkForAlreadyExistingLocalPath(f);
        const bool nested = m_owner->checkForSharedParentFolder(f, m_folder);
        // A folder that fails both checks is reported as a duplicate only.
        if (dup) {
            QMessageBox::critical(m_owner, tr("Duplicate local folder"),
                                  tr("You cannot use the same local folder for multiple filesafes. <br/>Please choose "
                                     "different folder."),
                                  QMessageBox::Ok);
            return;
        }
        if (nested) {
            QMessageBox::critical(m_owner, tr("Already synchronized folder"),
                                  tr("The selected folder '%1' is already synchronized by another filesafe. <br/>Please "
                                     "choose a different folder.")
                                      .arg(QDir::toNativeSeparators(f).toHtmlEscaped()),
                                  QMessageBox::Ok);
            return;
        }
    }
    m_folder = f;
    m_replaced = helper.replacedSettings();
    showFolder(m_displayLength);
}
