#include "mainui/QuotaExceededDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

QuotaExceededDialog::QuotaExceededDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_text(new QLabel(this))
{
    m_text->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void QuotaExceededDialog::showForAction(SyncAction sa)
{
    m_text->setText(tr("Synchronization failed: There is not enough free space in your ${SERVICE_NAME} '%1'. Please "
                       "delete some documents or upgrade your ${SERVICE_NAME}.")
                        .arg(sa.getSafeName()));
    show();
}
