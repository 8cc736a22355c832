#pragma once

#include <QDialog>

class QTableWidgetItem;
class WifiController;

namespace Ui {
class WifiSettingsDialog;
}

// Per known Wi-Fi network: may automatic sync run on it; and the rule for
// networks seen for the first time.
class WifiSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    WifiSettingsDialog(WifiController *wifiController, QWidget *parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    ~WifiSettingsDialog() override;

signals:
    void wifiSyncChanged(QString id, bool value);

public slots:
    void resetWifiTable();

private slots:
    void on_itemChanged(QTableWidgetItem *item);
    void on_closeButton_clicked();

private:
    Ui::WifiSettingsDialog *ui;
    WifiController *wifiController;
};
