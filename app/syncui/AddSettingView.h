#pragma once

#include <QDialog>

class AppLocations;
class DirUtil;
class FileSafeDao;
class FilesafeRI;
class SyncSettingsDao;

// The dialog that pairs a local folder with a remote file safe.
class AddSettingView : public QDialog
{
    Q_OBJECT
public:
    AddSettingView(DirUtil *dirUtil, FileSafeDao *fileSafeDao, AppLocations *locations, FilesafeRI *filesafeRI,
                   SyncSettingsDao *syncSettingsDao, QWidget *parent = nullptr,
                   Qt::WindowFlags flags = Qt::WindowFlags());
};
