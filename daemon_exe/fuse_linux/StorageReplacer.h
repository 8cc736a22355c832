#pragma once

#include "FileReplacer.h"

#include <atomic>
#include <shared_mutex>

namespace orbelin::daemon {

class OpenFileTable;

// Next versions of storage files: unnamed files (0600) in the folder of the
// file they replace, linked in by one rename once complete and synced.
class StorageReplacer : public FileReplacer
{
public:
    // The table, if any, learns each replacement's identity before the
    // rename, so that an open by name always finds the file's one state.
    // The fallback folder (on the storage's file system) takes the next
    // versions of files whose folder is gone.
    explicit StorageReplacer(OpenFileTable *table = nullptr, int fallbackFolder = -1);

    std::unique_ptr<BackingFile> create(BackingFile &current) override;
    void replace(BackingFile &current, BackingFile &next, bool durable) override;

    // Held by every rename and removal in the storage folder: a replacement
    // finds its file's name and renames over it while no name changes.
    std::shared_lock<std::shared_mutex> holdNames();
    // Next versions that exist now.
    int pending() const { return m_pending.load(std::memory_order_acquire); }

private:
    OpenFileTable *m_table;
    int m_fallbackFolder;
    std::shared_mutex m_names;
    std::atomic<int> m_pending{0};
};

} // namespace orbelin::daemon
