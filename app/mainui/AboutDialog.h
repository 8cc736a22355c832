#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// The one About window of the run: logo, version, build date and revision.
// Closing it only hides it.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    static AboutDialog *instance();

    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

private slots:
    void on_closeButton_clicked();

private:
    Ui::AboutDialog *ui;
};
