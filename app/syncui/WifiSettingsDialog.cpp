/*
 * Shows one checkable row per known network and passes each change straight to the controller, so
 * there is no apply step. Data runs in a circle: resetWifiTable() fills the table from
 * knownNetworks(), a changed box goes through on_itemChanged() and wifiSyncChanged() to
 * setWifiSyncSetting(), and wifiStateChanged from the controller rebuilds the table.
 */
#include "WifiSettingsDialog.h"
#include "ui_WifiSettingsDialog.h"

#include "core/WifiController.h"

#include <QHeaderView>

WifiSettingsDialog::WifiSettingsDialog(WifiController *wifiController, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , ui(new Ui::WifiSettingsDialog)
    , wifiController(wifiController)
{
    ui->setupUi(this);
    // Set before the connect below, so loading the stored value is not written back as a change.
    ui->newWirelessCheckBox->setChecked(wifiController->syncOnNewWifi());
    connect(ui->newWirelessCheckBox, &QCheckBox::stateChanged, wifiController,
            [wifiController](int state) { wifiController->setSyncOnNewWifi(state != Qt::Unchecked); });
    connect(this, &WifiSettingsDialog::wifiSyncChanged, wifiController, &WifiController::setWifiSyncSetting);
    connect(ui->tableWidget, &QTableWidget::itemChanged, this, &WifiSettingsDialog::on_itemChanged);
    connect(wifiController, &WifiController::wifiStateChanged, this, &WifiSettingsDialog::resetWifiTable);
    ui->tableWidget->horizontalHeader()->setVisible(true);
    ui->tableWidget->verticalHeader()->setVisible(false);
    resetWifiTable();
}

WifiSettingsDialog::~WifiSettingsDialog()
{
    delete ui;
}

void WifiSettingsDialog::resetWifiTable()
{
    const QList<KnownNetwork> networks = wifiController->knownNetworks();
    // clear() also drops the header items, which is why both are made anew on each call.
    ui->tableWidget->clear();
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setRowCount(networks.size());
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *nameHeader = new QTableWidgetItem(tr("Automatically synchronize over network?"));
    nameHeader->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *stateHeader = new QTableWidgetItem(tr("Last connected"));
    stateHeader->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->tableWidget->setHorizontalHeaderItem(0, nameHeader);
    ui->tableWidget->setHorizontalHeaderItem(1, stateHeader);
    for (int row = 0; row < networks.size(); ++row) {
        const KnownNetwork &network = networks.at(row);
        auto *item = new QTableWidgetItem(network.name());
        // State and identifier go in while the item belongs to no table, so neither call raises
        // itemChanged; on_itemChanged() needs the identifier to be there when it runs.
        item->setCheckState(network.synchronize() ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole + 1, network.identifier());
        ui->tableWidget->setItem(row, 0, item);
        auto *state = new QTableWidgetItem(network.stateText());
        state->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->tableWidget->setItem(row, 1, state);
    }
}

void WifiSettingsDialog::on_itemChanged(QTableWidgetItem *item)
{
    // Column 1 only shows text; without this test its items would be reported with an empty
    // identifier.
    if (!item || item->column() != 0)
        return;
    emit wifiSyncChanged(item->data(Qt::UserRole + 1).toString(), item->checkState() == Qt::Checked);
}

void WifiSettingsDialog::on_closeButton_clicked()
{
    close();
}
