#include "mainui/UpgradeClientDialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

UpgradeClientDialog::UpgradeClientDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_text(new QLabel(this))
    , m_second(new QPushButton(this))
{
    m_text->setWordWrap(true);
    auto *download = new QPushButton(tr("Download"), this);
    connect(download, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl(tr("${URL_DOWNLOAD}")));
        accept();
    });
    connect(m_second, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(download);
    buttons->addWidget(m_second);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

void UpgradeClientDialog::showForUpgrade(ClientVersionTO_v1 clientVersion, bool upgradeRequired)
{
    if (upgradeRequired) {
        m_text->setText(tr("Your ${APP_NAME} ${APP_VERSION} is not supported anymore. Please install version %1.")
                            .arg(clientVersion.versionLatest));
        m_second->setText(tr("Cancel"));
    } else {
        m_text->setText(tr("A new version of ${APP_NAME} is available: %1.").arg(clientVersion.versionLatest));
        m_second->setText(tr("Skip"));
    }
    show();
}
