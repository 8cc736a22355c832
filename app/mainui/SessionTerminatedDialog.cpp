#include "mainui/SessionTerminatedDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

SessionTerminatedDialog::SessionTerminatedDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(tr("Not Online"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Your session has been terminated due to inactivity or because your internet "
                                    "connection is down.\nPlease log in again."),
                                 this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
