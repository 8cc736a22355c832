/*
 * Keeps one encrypted state for a storage file however often it is opened, found by device and
 * inode. acquire makes the state on a first open and hands it out again on later ones. The map
 * holds weak references, so the last open to let go runs the destructor, which stores pending
 * changes and takes the entries out. During a replacement, alias adds the new identity, then
 * retire marks the old one or unalias withdraws the new one. m_mutex lets one acquire look up and
 * create at a time; m_indexMutex covers just the map and the keys.
 */
#include "OpenFileTable.h"

#include "Driver.h"
#include "EncryptedFile.h"
#include "FdFile.h"
#include "Log.h"
#include "SysCallError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbelin::daemon {

namespace {

bool isWritable(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    // O_RDONLY is 0 and cannot be tested as a bit, so the access mode is masked out first. A
    // failed fcntl counts as not writable.
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

} // namespace

SharedFile::SharedFile(OpenFileTable *table, dev_t dev, ino_t ino, std::unique_ptr<EncryptedFile> file, int fd)
    : m_table(table)
    , m_keys{{dev, ino}}
    , m_file(std::move(file))
    , m_fd(fd)
{
}

SharedFile::~SharedFile()
{
    // An exception must not leave a destructor, so a failed store is only logged.
    try {
        m_file->commit();
    } catch (const std::exception &e) {
        LOG_ERROR("Unable to store the changed file: {}", e.what());
    }
    m_table->forget(this);
    m_file.reset();
}

OpenFileTable::OpenFileTable(const Driver *driver)
    : m_driver(driver)
{
}

std::shared_ptr<SharedFile> OpenFileTable::acquire(int fd, bool truncate)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Made before the close, which may overwrite errno.
        const SysCallError error("Stat of open file");
        ::close(fd);
        throw error;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    std::shared_ptr<SharedFile> existing;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::unique_lock<std::mutex> index(m_indexMutex);
        auto it = m_files.find(key);
        // A replaced identity counts only for a descriptor of the removed file.
        if (it != m_files.end() && (!it->second.retired || st.st_nlink == 0))
            existing = it->second.shared.lock();
        index.unlock();
        if (!existing) {
            if (truncate && ::ftruncate(fd, 0) != 0) {
                const SysCallError error("Truncate file");
                ::close(fd);
                throw error;
            }
            auto file = m_driver->openFile(std::make_unique<FdFile>(fd));
            file->setReplacer(m_replacer);
            auto shared = std::make_shared<SharedFile>(this, st.st_dev, st.st_ino, std::move(file), fd);
            std::lock_guard<std::mutex> relock(m_indexMutex);
            // May overwrite the entry of an expired or retired state; that state's own forget
            // compares pointers and leaves this entry alone.
            m_files[key] = Entry{shared.get(), shared, false};
            return shared;
        }
        // All opens go through the first one's descriptor. A read-only
        // one (the file refused writing then) gives way to a writable
        // one; the number stays, so no user of it has to change.
        if (isWritable(fd) && !isWritable(existing->fd()))
            ::dup3(fd, existing->fd(), O_CLOEXEC);
        ::close(fd);
    }
    // Outside the table's lock: emptying waits for the file's other users,
    // and opens of other files must not wait with it.
    if (truncate)
        existing->file()->truncate(0);
    return existing;
}

std::shared_ptr<SharedFile> OpenFileTable::find(dev_t dev, ino_t ino)
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_files.find(std::make_pair(dev, ino));
    return it == m_files.end() || it->second.retired ? nullptr : it->second.shared.lock();
}

void OpenFileTable::commitAll()
{
    // Collected under the lock but committed outside it: a commit may replace the file, and alias
    // would then lock the same non-recursive mutex again.
    std::vector<std::shared_ptr<SharedFile>> open;
    {
        std::lock_guard<std::mutex> lock(m_indexMutex);
        for (const auto &entry : m_files) {
            if (auto shared = entry.second.shared.lock())
                open.push_back(std::move(shared));
        }
    }
    for (const auto &shared : open) {
        try {
            shared->file()->commit();
        } catch (const std::exception &e) {
            LOG_ERROR("Unable to store the changed file: {}", e.what());
        }
    }
}

void OpenFileTable::alias(Key stored, Key next)
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_files.find(stored);
    if (it == m_files.end() || it->second.retired)
        return;
    const Entry entry{it->second.file, it->second.shared, false};
    m_files[next] = entry;
    // forget looks entries up by these keys; a key missing here would leave an entry with a
    // dangling file pointer.
    entry.file->m_keys.push_back(next);
}

void OpenFileTable::unalias(Key next)
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_files.find(next);
    if (it != m_files.end() && !it->second.retired)
        m_files.erase(it);
}

// With inode 100 aliased to 101, retiring 100 makes find return null for it, while acquire still
// reaches the state through a descriptor of 100 whose link count is 0.
void OpenFileTable::retire(Key stored)
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    auto it = m_files.find(stored);
    if (it != m_files.end())
        it->second.retired = true;
}

void OpenFileTable::forget(const SharedFile *file)
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    for (const Key &key : file->m_keys) {
        auto it = m_files.find(key);
        if (it != m_files.end() && it->second.file == file)
            m_files.erase(it);
    }
}

} // namespace orbelin::daemon
