#include "syncui/NewFileSafeAvailableDialog.h"

#include <QListWidget>
#include <QVBoxLayout>

NewFileSafeAvailableDialog::NewFileSafeAvailableDialog(DirUtil *, AppLocations *, SyncSettingsDao *,
                                                       QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
}

void NewFileSafeAvailableDialog::showForSafes(QList<FilesafeTO_v2> safes)
{
    m_offered = safes;
    list->clear();
    for (const FilesafeTO_v2 &safe : safes)
        list->addItem(safe.safeName);
    show();
}
