#pragma once

#include "core/GraphicalShell.h"

#include <QStringList>

#include <memory>

// A file manager that only records what it was asked to show.
class RecordingShell : public GraphicalShell
{
public:
    struct Calls
    {
        QStringList files;
        QStringList folders;
    };

    explicit RecordingShell(std::shared_ptr<Calls> calls)
        : m_calls(std::move(calls))
    {
    }

    void showFile(const QString &path) override { m_calls->files << path; }
    void openFolder(const QString &path) override { m_calls->folders << path; }

private:
    std::shared_ptr<Calls> m_calls;
};
