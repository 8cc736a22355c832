#include "OpenFileTable.h"

#include "Driver.h"
#include "EncryptedFile.h"
#include "FdFile.h"
#include "SysCallError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbelin::daemon {

namespace {

bool isWritable(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

} // namespace

SharedFile::SharedFile(OpenFileTable *table, dev_t dev, ino_t ino, std::unique_ptr<EncryptedFile> file, int fd)
    : m_table(table)
    , m_dev(dev)
    , m_ino(ino)
    , m_file(std::move(file))
    , m_fd(fd)
{
}

SharedFile::~SharedFile()
{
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
        const SysCallError error("Stat of open file");
        ::close(fd);
        throw error;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    std::shared_ptr<SharedFile> existing;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_files.find(key);
        if (it != m_files.end())
            existing = it->second.second.lock();
        if (!existing) {
            if (truncate && ::ftruncate(fd, 0) != 0) {
                const SysCallError error("Truncate file");
                ::close(fd);
                throw error;
            }
            auto file = m_driver->openFile(std::make_unique<FdFile>(fd));
            auto shared = std::make_shared<SharedFile>(this, st.st_dev, st.st_ino, std::move(file), fd);
            m_files[key] = std::make_pair(shared.get(), std::weak_ptr<SharedFile>(shared));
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
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_files.find(std::make_pair(dev, ino));
    return it == m_files.end() ? nullptr : it->second.second.lock();
}

void OpenFileTable::forget(const SharedFile *file)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_files.find(std::make_pair(file->m_dev, file->m_ino));
    if (it != m_files.end() && it->second.first == file)
        m_files.erase(it);
}

} // namespace orbelin::daemon
