#pragma once

#include "connection/ClientVersionTO_v1.h"

#include <QDialog>

namespace Ui {
class UpgradeClientDialog;
}

// Announces a newer client version, as an offer or as a requirement, and
// offers the download page.
class UpgradeClientDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeClientDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UpgradeClientDialog() override;

public slots:
    void showForUpgrade(const ClientVersionTO_v1 &clientVersion, bool upgradeRequired);

private slots:
    void on_updateButton_clicked();

private:
    Ui::UpgradeClientDialog *ui;
};
