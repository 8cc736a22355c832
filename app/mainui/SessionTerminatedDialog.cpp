/*
 * Sets up a notice with a default explanation, which callers may replace through setInfoText.
 */
#include "mainui/SessionTerminatedDialog.h"

#include "ui_SessionTerminatedDialog.h"

SessionTerminatedDialog::SessionTerminatedDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::SessionTerminatedDialog)
{
    ui->setupUi(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::close);
    setWindowTitle(tr("Not Online"));
    setInfoText(tr("Your session has been terminated due to inactivity or because your internet connection is "
                   "down.\nPlease log in again."));
    // Fits the dialog to the default text, so it must follow setInfoText; a text set later does
    // not resize it by itself.
    adjustSize();
}

SessionTerminatedDialog::~SessionTerminatedDialog()
{
    delete ui;
}

void SessionTerminatedDialog::setInfoText(const QString &text)
{
    ui->infoLabel->setText(text);
}
