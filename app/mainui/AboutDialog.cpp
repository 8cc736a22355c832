#include "mainui/AboutDialog.h"

#include "ui_AboutDialog.h"

AboutDialog *AboutDialog::instance()
{
    // Lives for the whole run, like the application it describes.
    static AboutDialog *dialog = new AboutDialog;
    return dialog;
}

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::on_closeButton_clicked()
{
    qDebug("AboutDialog::on_closeButton_clicked: close");
    close();
}
