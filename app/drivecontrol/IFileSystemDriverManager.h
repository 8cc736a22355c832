#pragma once

#include "database/SyncSetting.h"

#include <QObject>

// What the rest of the client asks of the encrypted drives.
class IFileSystemDriverManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IFileSystemDriverManager() override = default;

    // State of the drive that serves the setting: 1 while it runs, 196 when
    // there is no drive for the setting, other values for its failures.
    virtual int daemonStatus(const SyncSetting &setting) = 0;
};
