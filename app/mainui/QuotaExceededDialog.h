#pragma once

#include "sync/SyncAction.h"

#include <QDialog>

namespace Ui {
class QuotaExceededDialog;
}

// Tells that a sync action failed because the file safe is full, and offers
// the upgrade page. Kept for reuse; each report replaces the text.
class QuotaExceededDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuotaExceededDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QuotaExceededDialog() override;

public slots:
    void showForAction(const SyncAction &sa);

private slots:
    void on_upgradeButton_clicked();

private:
    Ui::QuotaExceededDialog *ui;
};
