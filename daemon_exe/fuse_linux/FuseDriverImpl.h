#pragma once

#include <fuse.h>

#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orbelin::daemon {

class Driver;
class EncryptedFile;
class OpenFileTable;
class SharedFile;
class StorageFolder;
class StorageReplacer;

// What a FUSE file handle points to.
struct FuseHandle
{
    explicit FuseHandle(bool dir) : isDir(dir) {}
    virtual ~FuseHandle() = default;
    const bool isDir;
};

// An open regular file: its shared encrypted state.
struct OpenFile : FuseHandle
{
    explicit OpenFile(std::shared_ptr<SharedFile> s);
    EncryptedFile *file() const;
    int fd() const;

    std::shared_ptr<SharedFile> shared;
};

// An open folder. Its listing goes on where the last one ended; the
// storage's own entry offsets go to the kernel, which keeps listings across
// opens, so an offset means the same place in any open of the folder.
struct DirHandle : FuseHandle
{
    explicit DirHandle(int f);
    ~DirHandle() override;
    int fd;
    DIR *listing = nullptr;
    // The offset at which the listing stands: after the last entry given.
    off_t position = 0;
    // An entry read but not given (the reply was full); it comes next.
    bool pending = false;
    std::string pendingName;
    ino_t pendingIno = 0;
    unsigned char pendingType = 0;
    off_t pendingNext = 0;
};

struct VolumeInformation
{
    std::string name;
    std::string fileSystemName;
    std::uint32_t serialNumber = 0;
    std::uint32_t maxComponentLength = 255;
};

// Answers the kernel's requests on the mounted drive by doing the same on
// the storage folder; file contents go through EncryptedFile. Every
// operation returns 0 or a byte count, or a negative errno.
class FuseDriverImpl
{
public:
    explicit FuseDriverImpl(Driver *driver);
    ~FuseDriverImpl();

    // Opens the storage folder; called before mounting.
    void attachStorage();

    // Runs one operation; exceptions become negative errno values.
    int call(const std::function<int()> &operation);

    int getattr(const char *path, struct stat *st, fuse_file_info *fi);
    int opendir(const char *path, fuse_file_info *fi);
    int readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t offset, fuse_file_info *fi,
                fuse_readdir_flags flags);
    int releasedir(fuse_file_info *fi);
    int create(const char *path, mode_t mode, fuse_file_info *fi);
    int open(const char *path, fuse_file_info *fi);
    int read(const char *path, char *buf, std::size_t size, off_t offset, fuse_file_info *fi);
    int write(const char *path, const char *buf, std::size_t size, off_t offset, fuse_file_info *fi);
    int truncate(const char *path, off_t size, fuse_file_info *fi);
    int fallocate(int mode, off_t offset, off_t length, fuse_file_info *fi);
    int fsync(fuse_file_info *fi);
    // Stores the file's pending changes before close returns.
    int flush(fuse_file_info *fi);
    int release(fuse_file_info *fi);
    int unlink(const char *path);
    int rmdir(const char *path);
    int mkdir(const char *path, mode_t mode);
    // hiding: the file-system library renames a file that is being removed
    // while open; only then may the storage file go.
    int rename(const char *from, const char *to, unsigned int flags, bool hiding);
    int utimens(const char *path, const struct timespec ts[2], fuse_file_info *fi);
    int chmod(const char *path, mode_t mode, fuse_file_info *fi);
    // Ownership is the security information of a storage object.
    int chown(const char *path, uid_t uid, gid_t gid, fuse_file_info *fi);
    int statfs(struct statvfs *st);
    // Links and special files would lead out of the storage folder.
    int refuse(const char *what, const char *path);

    VolumeInformation getVolumeInformation() const;
    // 32-bit FNV-1a of the mount path's UTF-16LE bytes.
    static std::uint32_t volumeSerial(const std::string &mountPath);
    static std::uint64_t toPlainSize(std::uint64_t size, std::uint32_t headerSize);

private:
    std::shared_ptr<SharedFile> openByPath(const char *path, bool forWrite);
    void toPlain(struct stat *st) const;
    // The state of an unlinked open file by the hidden name its node has;
    // null for any other path.
    std::shared_ptr<SharedFile> hiddenFile(const char *path);
    // The descriptor behind the handle, else behind the hidden file of that
    // name, which hidden then keeps open; -1 without either.
    int descriptorOf(const char *path, const fuse_file_info *fi, std::shared_ptr<SharedFile> &hidden);
    // Makes a descriptor just opened for the kernel the handle of fi; closes
    // it and refuses anything but a regular file.
    int attachOpened(int fd, fuse_file_info *fi);
    // Removes an open storage file and keeps its state under the hidden
    // name; false when the source is no open file of ours.
    bool hide(const char *from, const char *to, int &result);
    // The result of keeping a new entry's mode: 0 also when the storage
    // cannot keep modes (reported once), else the errno.
    int keepCreatedMode(int error);

    Driver *m_driver;
    // The daemon's own umask, which creating a storage entry applies on top
    // of the caller's.
    mode_t m_umask = 07777;
    std::atomic<bool> m_modesUnkeptReported{false};
    std::unique_ptr<StorageFolder> m_storage;
    std::unique_ptr<StorageReplacer> m_replacer;
    std::unique_ptr<OpenFileTable> m_files;
    std::mutex m_hiddenMutex;
    std::map<std::string, std::weak_ptr<SharedFile>> m_hidden;
};

} // namespace orbelin::daemon
