/*
 * Declares a dialog that shows a list of safes through an embedded storage-location view and keeps
 * a copy of that list. The form and the view go with the dialog; the helpers passed in are
 * borrowed.
 */
#pragma once

#include "database/FilesafeTO_v2.h"

#include <QDialog>
#include <QList>

class AdvancedStorageLocationView;
class AppLocations;
class DirUtil;
class SyncSettingsDao;

namespace Ui {
class NewFileSafeAvailableDialog;
}

// Offers local folders for file safes that became available.
class NewFileSafeAvailableDialog : public QDialog
{
    Q_OBJECT
public:
    NewFileSafeAvailableDialog(DirUtil *dirUtil, AppLocations *appLocations, SyncSettingsDao *syncSettingsDao,
                               QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~NewFileSafeAvailableDialog() override;

    // The safes of the last offer.
    QList<FilesafeTO_v2> offered() const { return m_offered; }

public slots:
    // Does not block: it returns before the user has saved or closed.
    void showForSafes(const QList<FilesafeTO_v2> &safes);

private slots:
    void on_saveButton_clicked();

private:
    Ui::NewFileSafeAvailableDialog *ui;
    AdvancedStorageLocationView *storageView;
    QString defaultFolder;
    DirUtil *dirUtil;
    AppLocations *appLocations;
    SyncSettingsDao *syncSettingsDao;
    // Empty until the first offer; saving or closing leaves it unchanged.
    QList<FilesafeTO_v2> m_offered;
};
