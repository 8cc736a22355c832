#pragma once

#include <QString>

#include <memory>

// Where a folder's custom icon is kept by the desktop.
class FolderIconSink
{
public:
    virtual ~FolderIconSink() = default;

    // The icon the folder names now; empty when none.
    virtual QString icon(const QString &folder) = 0;
    virtual bool setIcon(const QString &folder, const QString &iconUri) = 0;
    virtual bool clearIcon(const QString &folder) = 0;

    static std::unique_ptr<FolderIconSink> create();
};
