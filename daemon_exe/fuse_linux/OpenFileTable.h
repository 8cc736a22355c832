#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace orbelin::daemon {

class Driver;
class EncryptedFile;
class FileReplacer;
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
    // Every identity its storage file has had (a change replaces the file).
    mutable std::vector<std::pair<dev_t, ino_t>> m_keys;
    std::unique_ptr<EncryptedFile> m_file;
    int m_fd;
};

// Storage files in use, by device and inode, so that renames and unlinks of
// open files keep their state and two first opens cannot make two nonces.
class OpenFileTable
{
public:
    explicit OpenFileTable(const Driver *driver);
    // Makes the next versions of files whose stored bytes change.
    void setReplacer(FileReplacer *replacer) { m_replacer = replacer; }

    // Takes the descriptor of a just opened storage file (owned from here
    // on, closed when another open's state is reused). With truncate the
    // content is emptied: a file nobody else has open gets a fresh nonce.
    std::shared_ptr<SharedFile> acquire(int fd, bool truncate);
    // The state of the storage file with that identity if it is open.
    std::shared_ptr<SharedFile> find(dev_t dev, ino_t ino);
    // Every open state's pending changes stored (the drive stops).
    void commitAll();

    using Key = std::pair<dev_t, ino_t>;
    // A storage file is being replaced: the replacement's identity leads to
    // the same state from now on, and after the rename the old one only for
    // descriptors that still reach the removed file.
    void alias(Key stored, Key next);
    void unalias(Key next);
    void retire(Key stored);

private:
    friend class SharedFile;
    void forget(const SharedFile *file);

    struct Entry
    {
        const SharedFile *file;
        std::weak_ptr<SharedFile> shared;
        bool retired;
    };

    const Driver *m_driver;
    FileReplacer *m_replacer = nullptr;
    std::recursive_mutex m_mutex;
    // Guards m_files and the keys of the states; taken last, also by a
    // replacement that holds a file's own lock.
    std::mutex m_indexMutex;
    std::map<Key, Entry> m_files;
};

} // namespace orbelin::daemon
