#pragma once

#include "connection/ClientVersionTO_v1.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Offers the download of a newer client.
class UpgradeClientDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeClientDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void showForUpgrade(ClientVersionTO_v1 clientVersion, bool upgradeRequired);

private:
    QLabel *m_text;
    QPushButton *m_second;
};
