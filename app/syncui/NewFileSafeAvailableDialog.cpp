/*
 * Hosts a storage-location view in a dialog. The constructor creates the view with the sync root
 * as its default folder, showForSafes() hands it the offered safes and opens the dialog, and
 * saving asks the view to create the settings, closing only on success. The dialog can serve one
 * offer after another.
 */
#include "NewFileSafeAvailableDialog.h"
#include "ui_NewFileSafeAvailableDialog.h"

#include "core/DirUtil.h"
#include "syncui/AdvancedStorageLocationView.h"

#include <QGridLayout>

NewFileSafeAvailableDialog::NewFileSafeAvailableDialog(DirUtil *dirUtil, AppLocations *appLocations,
                                                       SyncSettingsDao *syncSettingsDao, QWidget *parent,
                                                       Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::NewFileSafeAvailableDialog)
    , dirUtil(dirUtil)
    , appLocations(appLocations)
    , syncSettingsDao(syncSettingsDao)
{
    ui->setupUi(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    defaultFolder = dirUtil->getSyncRootPath();
    storageView = new AdvancedStorageLocationView(dirUtil, appLocations, 50, syncSettingsDao, this);
    storageView->setDefaultFolder(defaultFolder);
    storageView->hideChangeDefaultFolderButton();
    // A widget can hold only one layout, so one is added only if the form did not bring its own.
    if (!ui->contentFrame->layout()) {
        auto *layout = new QGridLayout(ui->contentFrame);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ui->contentFrame->layout()->addWidget(storageView);
}

NewFileSafeAvailableDialog::~NewFileSafeAvailableDialog()
{
    delete ui;
}

void NewFileSafeAvailableDialog::showForSafes(const QList<FilesafeTO_v2> &safes)
{
    m_offered = safes;
    storageView->setFileSafes(safes);
    // Comes after the view has its new safes, so the dialog is fitted to them before it appears.
    adjustSize();
    show();
}

void NewFileSafeAvailableDialog::on_saveButton_clicked()
{
    // Stays open when a folder or setting could not be made, so the user
    // sees which and can change it.
    if (storageView->createSyncSettings(true))
        close();
}
