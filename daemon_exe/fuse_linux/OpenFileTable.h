#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace orbelin::daemon {

class Driver;
class EncryptedFile;
class OpenFileTable;

// The one encrypted state (nonce, cipher, lock, descriptor) of a storage
// file, shared by all its opens; it lives until the last open is released.
class SharedFile
{
public:
    SharedFile(OpenFileTable *table, dev_t dev, ino_t ino, std::unique_ptr<EncryptedFile> file, int fd);
    ~SharedFile();
    SharedFile(const SharedFile &) = delete;
    SharedFile &operator=(const SharedFile &) = delete;

    EncryptedFile *file() const { return m_file.get(); }
    int fd() const { return m_fd; }

private:
    friend class OpenFileTable;
    OpenFileTable *m_table;
    dev_t m_dev;
    ino_t m_ino;
    std::unique_ptr<EncryptedFile> m_file;
    int m_fd;
};

// Storage files in use, by device and inode, so that renames and unlinks of
// open files keep their state and two first opens cannot make two nonces.
class OpenFileTable
{
public:
    explicit OpenFileTable(const Driver *driver);

    // Takes the descriptor of a just opened storage file (owned from here
    // on, closed when another open's state is reused). With truncate the
    // content is emptied: a file nobody else has open gets a fresh nonce.
    std::shared_ptr<SharedFile> acquire(int fd, bool truncate);
    // The state of the storage file with that identity if it is open.
    std::shared_ptr<SharedFile> find(dev_t dev, ino_t ino);

private:
    friend class SharedFile;
    void forget(const SharedFile *file);

    const Driver *m_driver;
    std::recursive_mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, std::pair<const SharedFile *, std::weak_ptr<SharedFile>>> m_files;
};

} // namespace orbelin::daemon
