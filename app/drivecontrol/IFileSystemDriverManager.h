#pragma once

#include "database/SyncSetting.h"

#include <QObject>

// What the rest of the client asks of the encrypted drives.
// Kept free of moc until the drive control has a library of its own.
class IFileSystemDriverManager : public QObject
{
public:
    using QObject::QObject;
    ~IFileSystemDriverManager() override = default;

    // State of the drive that serves the setting: 1 while it runs, 196 when
    // there is no drive for the setting, other values for its failures.
    virtual int daemonStatus(const SyncSetting &setting) = 0;
};
