/*
 * Fills in the name of the full safe and shows the dialog without waiting for an answer; the user
 * closes it or goes on to the upgrade page.
 */
#include "mainui/QuotaExceededDialog.h"

#include "ui_QuotaExceededDialog.h"

#include <QDesktopServices>
#include <QUrl>

QuotaExceededDialog::QuotaExceededDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::QuotaExceededDialog)
{
    ui->setupUi(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
}

QuotaExceededDialog::~QuotaExceededDialog()
{
    delete ui;
}

void QuotaExceededDialog::showForAction(const SyncAction &sa)
{
    // The safe's name comes from the service: the label shows it as text.
    ui->infoLabel->setText(tr("Synchronization failed: There is not enough free space in your ${SERVICE_NAME} "
                              "'%1'. Please delete some documents or upgrade your ${SERVICE_NAME}.")
                               .arg(sa.getSafeName()));
    // Names differ in length, so the size is fitted again for each report, before showing.
    adjustSize();
    show();
}

// Connected by its name through setupUi, so renaming the slot or the button breaks the link.
void QuotaExceededDialog::on_upgradeButton_clicked()
{
    QDesktopServices::openUrl(QUrl(tr("${URL_QUOTA_EXCEEDED}")));
    close();
}
