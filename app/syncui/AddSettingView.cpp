#include "syncui/AddSettingView.h"

AddSettingView::AddSettingView(DirUtil *, FileSafeDao *, AppLocations *, FilesafeRI *, SyncSettingsDao *,
                               QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("AddSettingView"));
}
