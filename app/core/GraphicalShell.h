#pragma once

#include <QString>

#include <memory>

// Shows files and folders in the desktop's file manager.
class GraphicalShell
{
public:
    virtual ~GraphicalShell() = default;

    // Opens the file's folder with the file selected.
    virtual void showFile(const QString &path) = 0;
    virtual void openFolder(const QString &path) = 0;

    // The platform's file manager.
    static std::unique_ptr<GraphicalShell> create();
};
