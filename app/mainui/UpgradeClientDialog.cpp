#include "mainui/UpgradeClientDialog.h"

#include "ui_UpgradeClientDialog.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

UpgradeClientDialog::UpgradeClientDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::UpgradeClientDialog)
{
    ui->setupUi(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
}

UpgradeClientDialog::~UpgradeClientDialog()
{
    delete ui;
}

void UpgradeClientDialog::showForUpgrade(const ClientVersionTO_v1 &clientVersion, bool upgradeRequired)
{
    const bool checkUpdates = QSettings().value(QStringLiteral("app/check_updates"), true).toBool();
    // The version comes from the service and goes into rich text.
    const QString version = clientVersion.versionLatest.toHtmlEscaped();
    QString text;
    if (upgradeRequired) {
        text = tr("<b>A new version of the ${APP_NAME} is available!</b><br/><br/>${APP_NAME} %1 is now available "
                  "- your ${APP_NAME} version ${APP_VERSION} is not supported anymore.<br/><br/>Please download "
                  "the new version.")
                   .arg(version);
        ui->closeButton->setText(tr("Cancel"));
    } else {
        text = tr("<b>A new version of the ${APP_NAME} is available!</b><br/><br/>${APP_NAME} %1 is now available "
                  "- you have ${APP_VERSION}.<br/><br/>Would you like to download it now?")
                   .arg(version);
        ui->closeButton->setText(tr("Skip"));
    }
    ui->textLabel->setText(text);
    // The one dialog is shown again for each new answer: size it to the new
    // text now (the frame passes the label's new height on only later).
    ui->frame->updateGeometry();
    layout()->activate();
    const int width = sizeHint().width();
    resize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height());
    if (upgradeRequired || checkUpdates)
        show();
}

void UpgradeClientDialog::on_updateButton_clicked()
{
    QDesktopServices::openUrl(QUrl(tr("${URL_DOWNLOAD}")));
    close();
}
