#pragma once

#include "database/FilesafeTO_v2.h"

#include <QDialog>
#include <QList>

class AppLocations;
class DirUtil;
class QListWidget;
class SyncSettingsDao;

// Offers storage locations for newly found file safes (reduced form).
class NewFileSafeAvailableDialog : public QDialog
{
    Q_OBJECT
public:
    NewFileSafeAvailableDialog(DirUtil *dirUtil, AppLocations *appLocations, SyncSettingsDao *syncSettingsDao,
                               QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QList<FilesafeTO_v2> offered() const { return m_offered; }

public slots:
    void showForSafes(QList<FilesafeTO_v2> safes);

private:
    QList<FilesafeTO_v2> m_offered;
    QListWidget *list;
};
