/*
 * Carries out the drive's file operations on the encrypted storage folder. attachStorage must run
 * before them, and call turns the exceptions they throw into negative errno values. Attribute
 * operations use the descriptor of the open handle, else that of a hidden file, else they resolve
 * the path to a folder descriptor and a name. Opens take a SharedFile from m_files, through which
 * contents, size and waiting changes are reached. The mode shown on the drive is kept apart from
 * the private mode of the storage entry, and sizes are shown without the header.
 */
#include "FuseDriverImpl.h"

#include "Config.h"
#include "Driver.h"
#include "EncryptedFile.h"
#include "FileErrors.h"
#include "Log.h"
#include "OpenFileTable.h"
#include "Platform.h"
#include "StorageFolder.h"
#include "StorageReplacer.h"
#include "SysCallError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace orbelin::daemon {

// Made once for each open. Its share keeps the SharedFile alive, which matters for hidden files,
// since m_hidden itself keeps none of them open.
OpenFile::OpenFile(std::shared_ptr<SharedFile> s)
    : FuseHandle(false)
    , shared(std::move(s))
{
}

EncryptedFile *OpenFile::file() const
{
    return shared->file();
}

int OpenFile::fd() const
{
    return shared->fd();
}

DirHandle::DirHandle(int f)
    : FuseHandle(true)
    , fd(f)
{
}

// Two descriptors are closed here: closedir closes the one under listing, which readdir opened
// separately, and fd is the handle's own.
DirHandle::~DirHandle()
{
    if (listing)
        ::closedir(listing);
    ::close(fd);
}

namespace {

FuseHandle *handleOf(const fuse_file_info *fi)
{
    return fi ? reinterpret_cast<FuseHandle *>(static_cast<std::uintptr_t>(fi->fh)) : nullptr;
}

// The isDir tag decides whether the cast is valid. A folder's handle gives nullptr, just like a
// missing one, so callers either fall back to the path or answer EBADF.
OpenFile *openFileOf(const fuse_file_info *fi)
{
    FuseHandle *h = handleOf(fi);
    if (h && h->isDir) {
        LOG_ERROR("Requesting internal handle for a directory");
        return nullptr;
    }
    return static_cast<OpenFile *>(h);
}

// The descriptor behind a handle, file or folder; -1 without one.
int nativeHandle(const fuse_file_info *fi)
{
    FuseHandle *h = handleOf(fi);
    if (!h)
        return -1;
    return h->isDir ? static_cast<DirHandle *>(h)->fd : static_cast<OpenFile *>(h)->fd();
}

void setHandle(fuse_file_info *fi, FuseHandle *h)
{
    fi->fh = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
}

// The new OpenFile belongs to fi from here on, and release deletes it.
void attach(std::shared_ptr<SharedFile> shared, fuse_file_info *fi)
{
    setHandle(fi, new OpenFile(std::move(shared)));
}

// Must come before any call that could change errno. A failure that left errno at 0 becomes -EIO,
// because 0 would read as success.
int errnoResult()
{
    return errno ? -errno : -EIO;
}

bool isRegularFd(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the folder open at fd, which it takes over, calling visit with every
// entry until visit returns false. 0, or the negative errno of a failed read.
int visitEntries(int fd, const std::function<bool(DIR *, const struct dirent *)> &visit)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int result = errnoResult();
        ::close(fd);
        return result;
    }
    ::rewinddir(dir);
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    while (struct dirent *ent = ::readdir(dir)) {
        if (!visit(dir, ent))
            break;
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error) {
        LOG_ERROR("Unexpected error: {}", error);
        return -error;
    }
    return 0;
}

// The result points into path, so hide can subtract the two pointers to get the length of the
// folder part.
const char *lastName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The name libfuse gives the node of an unlinked open file: ".fuse_hidden"
// and 16 hexadecimal digits.
bool isHiddenName(const char *path)
{
    static const char prefix[] = ".fuse_hidden";
    if (!path)
        return false;
    const char *name = lastName(path);
    // sizeof counts the closing null, hence the minus one: 12 characters are compared.
    // "/a/.fuse_hidden0000000500000001" passes, while the same name with 15 digits is an ordinary
    // file.
    if (std::strncmp(name, prefix, sizeof prefix - 1) != 0)
        return false;
    const char *digits = name + sizeof prefix - 1;
    if (std::strlen(digits) != 16)
        return false;
    for (const char *c = digits; *c; ++c) {
        if (!std::isxdigit(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

} // namespace

FuseDriverImpl::FuseDriverImpl(Driver *driver)
    : m_driver(driver)
{
}

// m_files is still null when exec gave up before attachStorage.
FuseDriverImpl::~FuseDriverImpl()
{
    // Files still open when the drive stops keep their changes.
    if (m_files)
        m_files->commitAll();
}

namespace {

// The process's umask, read without changing it; all bits when unknown.
mode_t currentUmask()
{
    std::FILE *status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 07777;
    // Stays in place when the file has no such line. With all bits set, create and mkdir take the
    // umask as having removed something and set the storage mode explicitly.
    unsigned mask = 07777;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "Umask: %o", &mask) == 1)
            break;
    }
    std::fclose(status);
    return static_cast<mode_t>(mask);
}

} // namespace

// The order matters: the replacer needs the finished table and the storage root's descriptor, and
// only then can the table be told of the replacer. The umask is read once here; create and mkdir
// rely on it later.
void FuseDriverImpl::attachStorage()
{
    m_umask = currentUmask();
    m_storage = std::make_unique<StorageFolder>(m_driver->config().storage);
    if (const std::size_t changed = m_storage->tighten())
        LOG_INFO("Made {} storage entries private", changed);
    m_files = std::make_unique<OpenFileTable>(m_driver);
    m_replacer = std::make_unique<StorageReplacer>(m_files.get(), m_storage->rootFd());
    m_files->setReplacer(m_replacer.get());
}

// The std::exception branch must stay last, as it would catch the standard types listed before it.
// Missing names are logged at debug level only, since looking for files that do not exist is
// everyday traffic. A SysCallError with code 0 becomes -EIO, because returning 0 would report
// success.
int FuseDriverImpl::call(const std::function<int()> &operation)
{
    try {
        return operation();
    } catch (const SysCallError &e) {
        if (e.errorCode == ENOENT || e.errorCode == ENOTDIR)
            LOG_DEBUG("Exception: {} {}", e.what(), e.errorCode);
        else
            LOG_ERROR("Exception: {} {}", e.what(), e.errorCode);
        return e.errorCode > 0 ? -e.errorCode : -EIO;
    } catch (const std::bad_alloc &e) {
        LOG_ERROR("Exception: {}", e.what());
        return -ENOMEM;
    } catch (const std::invalid_argument &e) {
        LOG_ERROR("Exception: {}", e.what());
        return -EINVAL;
    } catch (const BadFileDescriptor &e) {
        LOG_ERROR("Exception: {}", e.what());
        return -EBADF;
    } catch (const WriteError &e) {
        LOG_ERROR("Exception: {}", e.what());
        return -EIO;
    } catch (const OperationNotSupported &e) {
        LOG_ERROR("Exception: {}", e.what());
        return -EOPNOTSUPP;
    } catch (const std::exception &e) {
        LOG_ERROR("Exception: {}", e.what());
        return -EIO;
    }
}

// For example, with a header of 16 bytes a storage file of 116 bytes shows as 100. One of 10
// bytes, shorter than its header, shows as 0 instead of wrapping round to a huge unsigned size.
std::uint64_t FuseDriverImpl::toPlainSize(std::uint64_t size, std::uint32_t headerSize)
{
    return size >= headerSize ? size - headerSize : 0;
}

// Needs st_dev and st_ino as the storage reported them, since they are the key to the open file.
// The check of pending() spares the table lookup while no file has changes waiting.
void FuseDriverImpl::toPlain(struct stat *st) const
{
    if (!S_ISREG(st->st_mode))
        return;
    st->st_size = static_cast<off_t>(toPlainSize(static_cast<std::uint64_t>(st->st_size), m_driver->headerSize()));
    // A file whose changes wait in its next version has that one's size.
    if (m_replacer && m_replacer->pending() > 0) {
        if (auto shared = m_files->find(st->st_dev, st->st_ino))
            st->st_size = static_cast<off_t>(shared->file()->size());
    }
}

// The descriptor is asked first, because an unlinked file has no storage name left and libfuse may
// pass a null path for an open one. Only without a descriptor is the path needed, and a null path
// then gives ENOENT.
int FuseDriverImpl::getattr(const char *path, struct stat *st, fuse_file_info *fi)
{
    std::shared_ptr<SharedFile> hidden;
    const int fd = descriptorOf(path, fi, hidden);
    if (fd >= 0) {
        if (::fstat(fd, st) != 0)
            return errnoResult();
        StorageFolder::showMode(fd, st);
    } else {
        if (!path)
            return -ENOENT;
        const auto entry = m_storage->resolve(path);
        if (::fstatat(entry.dirFd(), entry.name(), st, AT_SYMLINK_NOFOLLOW) != 0)
            return errnoResult();
        StorageFolder::showMode(entry.dirFd(), entry.name(), st);
    }
    toPlain(st);
    return 0;
}

int FuseDriverImpl::opendir(const char *path, fuse_file_info *fi)
{
    const int fd = m_storage->open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errnoResult();
    setHandle(fi, new DirHandle(fd));
    return 0;
}

// Continues one listing over several calls. The handle's position is the offset after the last
// entry delivered, so a seek is needed only when the kernel asks for another place. An entry that
// no longer fitted the reply is kept as pending and given first next time, since the folder stream
// has already moved past it. A full reply returns 0 like a finished one.
int FuseDriverImpl::readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t offset, fuse_file_info *fi,
                            fuse_readdir_flags flags)
{
    FuseHandle *h = handleOf(fi);
    std::unique_ptr<DirHandle> temporary;
    DirHandle *handle;
    if (h && h->isDir) {
        handle = static_cast<DirHandle *>(h);
    } else {
        if (!path)
            return -EBADF;
        const int fd = m_storage->open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            LOG_ERROR("invalid handle {}", errno);
            return errnoResult();
        }
        temporary = std::make_unique<DirHandle>(fd);
        handle = temporary.get();
    }
    if (!handle->listing) {
        // A descriptor of its own: the handle's stays free for attributes.
        const int fd = ::openat(handle->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        handle->listing = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!handle->listing) {
            const int result = errnoResult();
            if (fd >= 0)
                ::close(fd);
            LOG_ERROR("invalid handle {}", -result);
            return result;
        }
        handle->position = 0;
    }
    // Libfuse serializes the listing requests of one handle.
    DIR *dir = handle->listing;
    // Offset 0 rewinds even when the position is 0 already, so that a listing started again sees
    // entries made since. A pending entry belongs to the old place and is dropped with it.
    if (offset != handle->position || offset == 0) {
        if (offset == 0)
            ::rewinddir(dir);
        else
            ::seekdir(dir, offset);
        handle->position = offset;
        handle->pending = false;
    }
    const bool plus = (flags & FUSE_READDIR_PLUS) != 0;
    // False when the reply is full.
    const auto give = [&](const char *name, ino_t ino, unsigned char type, off_t next) {
        struct stat st = {};
        const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        int result;
        // The dot entries get no attributes: at the drive's root, ".." would describe the folder
        // above the storage. An entry removed since readdir saw it fails the stat and is listed
        // with its inode and type only.
        if (plus && !dots && ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            StorageFolder::showMode(::dirfd(dir), name, &st);
            toPlain(&st);
            result = filler(buf, name, &st, next, FUSE_FILL_DIR_PLUS);
        } else {
            st.st_ino = ino;
            st.st_mode = DTTOIF(type);
            result = filler(buf, name, &st, next, static_cast<fuse_fill_dir_flags>(0));
        }
        if (result != 0)
            return false;
        handle->position = next;
        return true;
    };
    if (handle->pending) {
        if (!give(handle->pendingName.c_str(), handle->pendingIno, handle->pendingType, handle->pendingNext))
            return 0;
        handle->pending = false;
    }
    errno = 0;
    while (const struct dirent *ent = ::readdir(dir)) {
        if (!give(ent->d_name, ent->d_ino, ent->d_type, ent->d_off)) {
            handle->pending = true;
            // Copied, because ent belongs to the stream and the next readdir may overwrite it.
            handle->pendingName = ent->d_name;
            handle->pendingIno = ent->d_ino;
            handle->pendingType = ent->d_type;
            handle->pendingNext = ent->d_off;
            return 0;
        }
        errno = 0;
    }
    if (errno != 0) {
        LOG_ERROR("Unexpected error: {}", errno);
        return -errno;
    }
    return 0;
}

int FuseDriverImpl::releasedir(fuse_file_info *fi)
{
    delete handleOf(fi);
    fi->fh = 0;
    return 0;
}

int FuseDriverImpl::create(const char *path, mode_t mode, fuse_file_info *fi)
{
    if (!S_ISREG(mode) && (mode & S_IFMT) != 0)
        return refuse("special file", path);
    // One call from the storage root, for the file and the folders on its way.
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // The kernel has applied the caller's umask already to the mode the
    // drive shows; the storage file is private whatever either umask is.
    const mode_t permissions = mode & 07777;
    // O_EXCL tells a file made here from one that was there before: only a new file gets its mode
    // set, and only a new file may be removed again when that fails. An existing one is opened as
    // it is, unless the caller asked for O_EXCL too.
    int fd = m_storage->open(path, flags | O_CREAT | O_EXCL, StorageFolder::kFileMode);
    if (fd >= 0) {
        int error = 0;
        // Only a umask that overlaps kFileMode can have taken bits from the new file; otherwise
        // the extra call is spared.
        if ((StorageFolder::kFileMode & m_umask) != 0 && ::fchmod(fd, StorageFolder::kFileMode) != 0)
            error = errno;
        if (error == 0)
            error = keepCreatedMode(StorageFolder::keepMode(fd, permissions));
        if (error != 0) {
            ::close(fd);
            const auto entry = m_storage->resolve(path);
            ::unlinkat(entry.dirFd(), entry.name(), 0);
            return -error;
        }
    } else if (errno == EEXIST && !(fi->flags & O_EXCL)) {
        fd = m_storage->open(path, flags);
    }
    // With fd at -1 attachOpened reports errno, so nothing that could change it may come between
    // the failed open and this call.
    return attachOpened(fd, fi);
}

int FuseDriverImpl::open(const char *path, fuse_file_info *fi)
{
    // Reopened through its descriptor (/proc/self/fd) after the unlink.
    if (auto hidden = hiddenFile(path)) {
        // A hidden file has no storage name to open again, so the new handle takes another share
        // of the same state, and O_TRUNC is carried out by hand.
        if (fi->flags & O_TRUNC)
            hidden->file()->truncate(0);
        attach(std::move(hidden), fi);
        return 0;
    }
    const auto entry = m_storage->resolve(path);
    // Always read access: the nonce header must be readable. Write access
    // too where the storage file allows it, as all opens share one state.
    int fd = ::openat(entry.dirFd(), entry.name(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // The second try is for read-only requests alone; a caller that wants to write gets the error
    // at open and not at its first write.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) && (fi->flags & O_ACCMODE) == O_RDONLY)
        fd = ::openat(entry.dirFd(), entry.name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    return attachOpened(fd, fi);
}

// Takes over fd: it is closed when it is refused, else handed to m_files. The caller must not use
// it afterwards.
int FuseDriverImpl::attachOpened(int fd, fuse_file_info *fi)
{
    if (fd < 0)
        return errnoResult();
    // The opens pass O_NONBLOCK, so a FIFO gets here without waiting for its other end, and is
    // turned away.
    if (!isRegularFd(fd)) {
        ::close(fd);
        return -EACCES;
    }
    // A close of a writable open waits for its changes to be stored.
    fi->noflush = (fi->flags & O_ACCMODE) == O_RDONLY;
    attach(m_files->acquire(fd, (fi->flags & O_TRUNC) != 0), fi);
    return 0;
}

// Serves requests that come without a usable handle. It throws on every failure and so never
// returns an empty pointer, which lets the callers use file() unchecked.
std::shared_ptr<SharedFile> FuseDriverImpl::openByPath(const char *path, bool forWrite)
{
    if (!path)
        throw SysCallError("No path for a file without handle", EBADF);
    if (auto hidden = hiddenFile(path))
        return hidden;
    const auto entry = m_storage->resolve(path);
    const int fd = ::openat(entry.dirFd(), entry.name(),
                            (forWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        LOG_ERROR("Unable to open file when {} {}", forWrite ? "writing" : "reading", errno);
        throw SysCallError("Unable to open " + m_driver->toStoragePath(path));
    }
    if (!isRegularFd(fd)) {
        ::close(fd);
        throw SysCallError("Not a regular file", EACCES);
    }
    return m_files->acquire(fd, false);
}

int FuseDriverImpl::read(const char *path, char *buf, std::size_t size, off_t offset, fuse_file_info *fi)
{
    // Must live until the read is done, as file points into it when there is no handle.
    std::shared_ptr<SharedFile> temporary;
    EncryptedFile *file = nullptr;
    if (OpenFile *of = openFileOf(fi)) {
        file = of->file();
    } else {
        LOG_DEBUG("Invalid handle when reading file");
        temporary = openByPath(path, false);
        file = temporary->file();
    }
    return static_cast<int>(m_driver->read(buf, size, static_cast<std::uint64_t>(offset), file));
}

int FuseDriverImpl::write(const char *path, const char *buf, std::size_t size, off_t offset, fuse_file_info *fi)
{
    std::shared_ptr<SharedFile> temporary;
    EncryptedFile *file = nullptr;
    if (OpenFile *of = openFileOf(fi)) {
        file = of->file();
    } else {
        LOG_DEBUG("Invalid handle when writing file");
        temporary = openByPath(path, true);
        file = temporary->file();
    }
    // An append is what the kernel says this write is: the descriptor's
    // flags as they are now (fcntl may have changed them since the open),
    // never for the write-back of mapped pages. The end is read under the
    // write's own lock, so that two appends cannot both take the same end.
    const bool append = fi && !fi->writepage && (fi->flags & O_APPEND) != 0;
    // An append ignores offset, which the kernel worked out earlier and which another append may
    // have overtaken.
    const auto written = append ? file->append(buf, size)
                                : m_driver->write(buf, size, static_cast<std::uint64_t>(offset), file);
    // No release will follow for a file opened just for this call, so its changes are stored now.
    if (temporary)
        file->commit();
    return static_cast<int>(written);
}

int FuseDriverImpl::truncate(const char *path, off_t size, fuse_file_info *fi)
{
    // Cast to unsigned, a negative size would become an enormous one.
    if (size < 0)
        return -EINVAL;
    if (OpenFile *of = openFileOf(fi)) {
        of->file()->truncate(static_cast<std::uint64_t>(size));
        return 0;
    }
    // Without a handle the call is an open, change and close of its own.
    auto shared = openByPath(path, true);
    shared->file()->truncate(static_cast<std::uint64_t>(size));
    shared->file()->commit();
    return 0;
}

int FuseDriverImpl::fallocate(int mode, off_t offset, off_t length, fuse_file_info *fi)
{
    OpenFile *of = openFileOf(fi);
    if (!of) {
        LOG_WARN("FD unavailable while allocating");
        return -EBADF;
    }
    if (offset < 0 || length <= 0)
        return -EINVAL;
    if (mode & ~FALLOC_FL_KEEP_SIZE)
        return -EOPNOTSUPP;
    // With offset 100 and length 50, KEEP_SIZE reserves bytes 100 to 149 and leaves the size
    // alone; without it the file is extended to 150 bytes.
    const auto from = static_cast<std::uint64_t>(offset);
    const auto count = static_cast<std::uint64_t>(length);
    // A reservation that the storage cannot make is refused, never
    // answered with success. Without KEEP_SIZE the content grows to the
    // end of the range, with zero bytes.
    if (mode & FALLOC_FL_KEEP_SIZE)
        of->file()->reserve(from, count);
    else
        of->file()->extend(from + count);
    return 0;
}

int FuseDriverImpl::fsync(fuse_file_info *fi)
{
    OpenFile *of = openFileOf(fi);
    if (!of)
        return -EBADF;
    m_driver->flush(of->file());
    return 0;
}

// The kernel sends this for each close of a descriptor, duplicates included, so it can come
// several times for one open. A failed commit reaches the caller of close() from here, which
// release can no longer achieve.
int FuseDriverImpl::flush(fuse_file_info *fi)
{
    OpenFile *of = openFileOf(fi);
    if (!of)
        return -EBADF;
    of->file()->commit();
    return 0;
}

int FuseDriverImpl::release(fuse_file_info *fi)
{
    // A close stores the changes of the file (the kernel has written its
    // dirty pages back before).
    if (OpenFile *of = openFileOf(fi)) {
        // Caught here because the handle must be deleted in any case: an exception passing through
        // would leak the OpenFile and its share of the file. The kernel does not hand a release's
        // result to the program either.
        try {
            of->file()->commit();
        } catch (const std::exception &e) {
            LOG_ERROR("Unable to store the changed file: {}", e.what());
        }
    }
    delete handleOf(fi);
    fi->fh = 0;
    return 0;
}

int FuseDriverImpl::unlink(const char *path)
{
    if (isHiddenName(path)) {
        // The last release of a hidden file: its storage file is gone.
        std::lock_guard<std::mutex> lock(m_hiddenMutex);
        // A name that is not in the map may belong to a real storage file that merely looks
        // hidden, so it goes on to the normal removal.
        if (m_hidden.erase(path) > 0)
            return 0;
    }
    // Kept in a variable so that the hold lasts until the storage name is gone; rename does the
    // same.
    const auto names = m_replacer->holdNames();
    const auto entry = m_storage->resolve(path);
    if (::unlinkat(entry.dirFd(), entry.name(), 0) != 0)
        return errnoResult();
    LOG_DEBUG("File {} deleted", path);
    return 0;
}

int FuseDriverImpl::rmdir(const char *path)
{
    // The storage's own removal tells a missing, a non-folder and a filled
    // folder apart; looking first would only cost every removal more calls.
    const auto entry = m_storage->resolve(path);
    if (::unlinkat(entry.dirFd(), entry.name(), AT_REMOVEDIR) == 0) {
        LOG_DEBUG("Folder {} is safe to delete.", path);
        LOG_DEBUG("Folder {} deleted", path);
        return 0;
    }
    // Saved at once, because the logging and the search below can change errno.
    const int error = errno;
    if (error == ENOENT) {
        LOG_INFO("Unable to find folder {}", path);
    } else if (error == ENOTDIR) {
        LOG_INFO("File {} is not a folder.", path);
    } else if (error == ENOTEMPTY || error == EEXIST) {
        // Opened only to name one entry in the log. The answer is ENOTEMPTY even when this fails,
        // and EEXIST, which file systems may use for the same case, is turned into it.
        const int fd = ::openat(entry.dirFd(), entry.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::string found;
        if (fd >= 0) {
            visitEntries(fd, [&found](DIR *, const struct dirent *ent) {
                const std::string name = ent->d_name;
                if (name == "." || name == "..")
                    return true;
                found = name;
                return false;
            });
        }
        LOG_DEBUG("Cannot delete folder {} as it is not empty (found file '{}').", path, found);
        return -ENOTEMPTY;
    }
    return -error;
}

int FuseDriverImpl::mkdir(const char *path, mode_t mode)
{
    // As for files: the drive shows the mode asked for, not one masked a
    // second time; the storage folder is private.
    const auto entry = m_storage->resolve(path);
    if (::mkdirat(entry.dirFd(), entry.name(), StorageFolder::kFolderMode) != 0)
        return errnoResult();
    const int fd = ::openat(entry.dirFd(), entry.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Holds the first error of the steps that follow; each later step is skipped once it is set.
    // Any error removes the new folder again, so that the caller can repeat the whole call.
    int error = fd < 0 ? errno : 0;
    if (error == 0 && (StorageFolder::kFolderMode & m_umask) != 0 && ::fchmod(fd, StorageFolder::kFolderMode) != 0)
        error = errno;
    if (error == 0)
        error = keepCreatedMode(StorageFolder::keepMode(fd, mode & 07777));
    if (fd >= 0)
        ::close(fd);
    if (error != 0) {
        ::unlinkat(entry.dirFd(), entry.name(), AT_REMOVEDIR);
        return -error;
    }
    return 0;
}

int FuseDriverImpl::rename(const char *from, const char *to, unsigned int flags, bool hiding)
{
    const auto names = m_replacer->holdNames();
    if (hiding && flags == 0 && isHiddenName(to)) {
        // hide returns true when it has dealt with the request, and result is then the answer. On
        // false it has changed nothing, and the ordinary rename below goes ahead. Without the
        // hiding mark even a rename to such a name stays an ordinary one.
        int result = 0;
        if (hide(from, to, result))
            return result;
    }
    const auto source = m_storage->resolve(from);
    const auto target = m_storage->resolve(to);
    // The flags are passed on as they are, so the storage file system itself decides on
    // RENAME_NOREPLACE or RENAME_EXCHANGE in one step, with no gap between a check and the rename.
    if (::renameat2(source.dirFd(), source.name(), target.dirFd(), target.name(), flags) != 0)
        return errnoResult();
    return 0;
}

int FuseDriverImpl::utimens(const char *path, const struct timespec ts[2], fuse_file_info *fi)
{
    std::shared_ptr<SharedFile> hidden;
    const int fd = descriptorOf(path, fi, hidden);
    if (fd >= 0)
        return ::futimens(fd, ts) == 0 ? 0 : errnoResult();
    if (!path)
        return -EBADF;
    const auto entry = m_storage->resolve(path);
    return ::utimensat(entry.dirFd(), entry.name(), ts, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errnoResult();
}

int FuseDriverImpl::chmod(const char *path, mode_t mode, fuse_file_info *fi)
{
    LOG_DEBUG("Set file attributes {}: {}", path ? path : "", static_cast<unsigned>(mode));
    std::shared_ptr<SharedFile> hidden;
    // The new mode is what the drive shows; the storage entry stays (or
    // becomes) private.
    const int fd = descriptorOf(path, fi, hidden);
    struct stat st;
    if (fd >= 0) {
        if (::fstat(fd, &st) != 0)
            return errnoResult();
        // The shown mode is kept first, so that a failure returns with the storage mode untouched.
        // An entry that is private already needs no fchmod.
        if (const int error = StorageFolder::keepMode(fd, mode & 07777))
            return -error;
        if ((st.st_mode & 07777) != StorageFolder::privateMode(st.st_mode)
            && ::fchmod(fd, StorageFolder::privateMode(st.st_mode)) != 0)
            return errnoResult();
        return 0;
    }
    if (!path)
        return -EBADF;
    const auto entry = m_storage->resolve(path);
    if (::fstatat(entry.dirFd(), entry.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errnoResult();
    // fchmodat with flags 0 follows links, so without this check the mode of the link's target
    // would change.
    if (S_ISLNK(st.st_mode))
        return -EPERM;
    if (const int error = StorageFolder::keepModeAt(entry.dirFd(), entry.name(), mode & 07777))
        return -error;
    if ((st.st_mode & 07777) != StorageFolder::privateMode(st.st_mode)
        && ::fchmodat(entry.dirFd(), entry.name(), StorageFolder::privateMode(st.st_mode), 0) != 0)
        return errnoResult();
    return 0;
}

int FuseDriverImpl::chown(const char *path, uid_t uid, gid_t gid, fuse_file_info *fi)
{
    std::shared_ptr<SharedFile> hidden;
    const int fd = descriptorOf(path, fi, hidden);
    if (fd >= 0)
        return ::fchown(fd, uid, gid) == 0 ? 0 : errnoResult();
    if (!path)
        return -EBADF;
    const auto entry = m_storage->resolve(path);
    return ::fchownat(entry.dirFd(), entry.name(), uid, gid, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errnoResult();
}

int FuseDriverImpl::statfs(struct statvfs *st)
{
    if (::fstatvfs(m_storage->rootFd(), st) != 0)
        return errnoResult();
    const VolumeInformation info = getVolumeInformation();
    st->f_fsid = info.serialNumber;
    // The smaller limit wins, and 0 counts as unknown: a storage limit of 143 stays 143, while 0
    // or 1024 becomes 255.
    if (st->f_namemax == 0 || st->f_namemax > info.maxComponentLength)
        st->f_namemax = info.maxComponentLength;
    return 0;
}

// The descriptor is only borrowed. For a hidden file it belongs to the SharedFile placed in
// hidden, so the caller must keep that variable for as long as it uses the number. A result of -1
// means that the path has to be resolved instead; a null path is accepted here.
int FuseDriverImpl::descriptorOf(const char *path, const fuse_file_info *fi, std::shared_ptr<SharedFile> &hidden)
{
    const int fd = nativeHandle(fi);
    if (fd >= 0)
        return fd;
    hidden = hiddenFile(path);
    return hidden ? hidden->fd() : -1;
}

// The map does not keep files open, so an entry may outlive its file. lock() either takes a share,
// which then holds the file for the caller, or shows that the last one is gone, and the stale
// entry is erased.
std::shared_ptr<SharedFile> FuseDriverImpl::hiddenFile(const char *path)
{
    if (!isHiddenName(path))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_hiddenMutex);
    auto it = m_hidden.find(path);
    if (it == m_hidden.end())
        return nullptr;
    auto shared = it->second.lock();
    if (!shared)
        m_hidden.erase(it);
    return shared;
}

// Replaces libfuse's rename of an unlinked open file: the storage file is removed at once, and the
// open file is remembered under the name libfuse will use for it. False leaves everything as it
// was; true puts 0 or a negative errno in result.
bool FuseDriverImpl::hide(const char *from, const char *to, int &result)
{
    // libfuse hides a node in the folder it was in.
    const std::size_t fromFolder = static_cast<std::size_t>(lastName(from) - from);
    // The lengths include the last slash: "/a/b" gives 3, and so does a hidden name in "/a/",
    // after which those 3 characters are compared. "/ab/x" gives 4 and does not match.
    const std::size_t toFolder = static_cast<std::size_t>(lastName(to) - to);
    if (fromFolder != toFolder || std::strncmp(from, to, fromFolder) != 0)
        return false;
    const auto entry = m_storage->resolve(from);
    struct stat st;
    if (::fstatat(entry.dirFd(), entry.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Looked up before the unlink, while the inode number still belongs to this name. Afterwards
    // the file system could give the number of a closed file to a new one.
    auto shared = m_files->find(st.st_dev, st.st_ino);
    if (::unlinkat(entry.dirFd(), entry.name(), 0) != 0) {
        result = errnoResult();
        return true;
    }
    // The kernel sends the last release after close() has returned, so libfuse
    // may still hide a file that is closed here already: then it is simply
    // gone, and its folder can be removed at once.
    if (shared) {
        std::lock_guard<std::mutex> lock(m_hiddenMutex);
        // Drops the entries whose files have been closed meanwhile, so that names whose unlink
        // never arrived do not pile up.
        for (auto it = m_hidden.begin(); it != m_hidden.end();)
            it = it->second.expired() ? m_hidden.erase(it) : std::next(it);
        m_hidden[to] = shared;
    }
    LOG_DEBUG("File {} deleted", from);
    result = 0;
    return true;
}

// For a new entry, storage without extended attributes counts as success, whereas chmod returns
// the same error to its caller. The exchange lets only the first caller log the warning, even when
// several creations run at once.
int FuseDriverImpl::keepCreatedMode(int error)
{
    if (error != EOPNOTSUPP)
        return error;
    // The entry stays private and shows so on the drive.
    if (!m_modesUnkeptReported.exchange(true))
        LOG_WARN("The storage folder keeps no extended attributes; the drive shows private modes");
    return 0;
}

// EPERM is the usual answer of a file system that does not support such an entry. It is returned
// and not thrown, so this also works outside call.
int FuseDriverImpl::refuse(const char *what, const char *path)
{
    LOG_INFO("Refused to create {} {}", what, path ? path : "");
    return -EPERM;
}

VolumeInformation FuseDriverImpl::getVolumeInformation() const
{
    VolumeInformation info;
    info.name = m_driver->config().brand;
    // Derived from the mount path, so a drive mounted at the same place shows the same number each
    // time.
    info.serialNumber = volumeSerial(m_driver->config().mount);
    info.fileSystemName = "encrypted";
    info.maxComponentLength = 255;
    return info;
}

// A 32-bit FNV-1a hash over the UTF-16 units of the path, low byte first: "A" (0x0041) feeds 0x41
// and then 0x00. Splitting the units by hand makes the result independent of the machine's byte
// order, and the unsigned multiplication is meant to wrap.
std::uint32_t FuseDriverImpl::volumeSerial(const std::string &mountPath)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (const char16_t unit : Platform::toWide(mountPath)) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF),
                                        static_cast<unsigned char>(unit >> 8)};
        for (const unsigned char b : bytes) {
            hash ^= b;
            hash *= 0x01000193u;
        }
    }
    return hash;
}

} // namespace orbelin::daemon
