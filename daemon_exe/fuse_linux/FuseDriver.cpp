#include "FuseDriver.h"

#include "Config.h"
#include "FuseDriverImpl.h"
#include "Log.h"
#include "MountPoint.h"
#include "OpenNodes.h"
#include "RequestKind.h"
#include "RequestLoop.h"
#include "DriveStatus.h"

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <future>
#include <cstdlib>
#include <thread>
#include <vector>

namespace orbelin::daemon {

namespace {

FuseDriver *driverOf()
{
    fuse_context *context = fuse_get_context();
    return context ? static_cast<FuseDriver *>(context->private_data) : nullptr;
}

FuseDriverImpl &impl()
{
    return *driverOf()->impl;
}

// How far the kernel reads ahead in a file of the drive. Its default for a
// FUSE mount (128 KiB) keeps at most two reads in flight, each waiting for
// the storage and the cipher in turn; a larger window lets the reads of one
// file run in parallel, in requests of up to 1 MiB.
constexpr unsigned kReadAheadKiB = 16384;
// Read-ahead requests the kernel keeps in flight (its default: 12, and it
// holds back new read-ahead from 9 on); enough for a window and the next.
constexpr unsigned kBackgroundRequests = 64;

int run(const std::function<int()> &op)
{
    return impl().call(op);
}

void *do_init(fuse_conn_info *conn, fuse_config *cfg)
{
    // The kernel turns any short answer to a direct write that it sent in
    // parallel pieces into EIO; one piece at a time, a full disk reaches
    // the writer as a short count or ENOSPC.
    conn->want &= ~FUSE_CAP_ASYNC_DIO;
    // The kernel keeps the smaller of this and the read-ahead set on the
    // mount before this answer (see exec).
    conn->max_readahead = kReadAheadKiB * 1024;
    conn->max_background = kBackgroundRequests;
    conn->congestion_threshold = kBackgroundRequests * 3 / 4;
    // An unlinked file that is still open keeps its node under a hidden
    // name, so that stat of its descriptor still reaches us; the storage
    // file itself goes at once (see FuseDriverImpl::rename). Handle
    // operations need no path.
    cfg->hard_remove = 0;
    cfg->nullpath_ok = 1;
    cfg->use_ino = 1;
    // The daemon is the only writer of its storage folder: names, attributes
    // and contents that the kernel has seen stay true until the kernel itself
    // changes them, so it may keep them for long.
    cfg->entry_timeout = 3600;
    cfg->attr_timeout = 3600;
    cfg->negative_timeout = 3600;
    cfg->kernel_cache = 1;
    auto *driver = driverOf();
    try {
        driver->notifyMounted();
    } catch (const std::exception &e) {
        LOG_ERROR("Exception: {}", e.what());
    }
    return driver;
}

int do_getattr(const char *path, struct stat *st, fuse_file_info *fi)
{
    return run([&] { return impl().getattr(path, st, fi); });
}

int do_opendir(const char *path, fuse_file_info *fi)
{
    return run([&] { return impl().opendir(path, fi); });
}

int do_readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t offset, fuse_file_info *fi,
               fuse_readdir_flags flags)
{
    return run([&] { return impl().readdir(path, buf, filler, offset, fi, flags); });
}

int do_releasedir(const char *, fuse_file_info *fi)
{
    return run([&] { return impl().releasedir(fi); });
}

int do_create(const char *path, mode_t mode, fuse_file_info *fi)
{
    return run([&] { return impl().create(path, mode, fi); });
}

int do_open(const char *path, fuse_file_info *fi)
{
    return run([&] { return impl().open(path, fi); });
}

int do_read(const char *path, char *buf, size_t size, off_t offset, fuse_file_info *fi)
{
    return run([&] { return impl().read(path, buf, size, offset, fi); });
}

int do_write(const char *path, const char *buf, size_t size, off_t offset, fuse_file_info *fi)
{
    return run([&] { return impl().write(path, buf, size, offset, fi); });
}

int do_truncate(const char *path, off_t size, fuse_file_info *fi)
{
    return run([&] { return impl().truncate(path, size, fi); });
}

int do_fallocate(const char *, int mode, off_t offset, off_t length, fuse_file_info *fi)
{
    return run([&] { return impl().fallocate(mode, offset, length, fi); });
}

int do_fsync(const char *, int, fuse_file_info *fi)
{
    return run([&] { return impl().fsync(fi); });
}

int do_flush(const char *, fuse_file_info *fi)
{
    return run([&] { return impl().flush(fi); });
}

int do_release(const char *, fuse_file_info *fi)
{
    return run([&] { return impl().release(fi); });
}

int do_unlink(const char *path)
{
    // At teardown libfuse drops the hidden names of files still open, with
    // no driver in its context; their storage files are gone already.
    if (!driverOf())
        return 0;
    return run([&] { return impl().unlink(path); });
}

int do_rmdir(const char *path)
{
    return run([&] { return impl().rmdir(path); });
}

int do_mkdir(const char *path, mode_t mode)
{
    return run([&] { return impl().mkdir(path, mode); });
}

int do_rename(const char *from, const char *to, unsigned int flags)
{
    const bool hiding = RequestKind::isHiding(to);
    return run([&] { return impl().rename(from, to, flags, hiding); });
}

int do_utimens(const char *path, const struct timespec ts[2], fuse_file_info *fi)
{
    return run([&] { return impl().utimens(path, ts, fi); });
}

int do_chmod(const char *path, mode_t mode, fuse_file_info *fi)
{
    return run([&] { return impl().chmod(path, mode, fi); });
}

int do_chown(const char *path, uid_t uid, gid_t gid, fuse_file_info *fi)
{
    return run([&] { return impl().chown(path, uid, gid, fi); });
}

int do_statfs(const char *, struct statvfs *st)
{
    return run([&] { return impl().statfs(st); });
}

int do_symlink(const char *, const char *to)
{
    return impl().refuse("symbolic link", to);
}

int do_link(const char *, const char *to)
{
    return impl().refuse("hard link", to);
}

int do_mknod(const char *path, mode_t, dev_t)
{
    return impl().refuse("special file", path);
}

fuse_operations makeOperations()
{
    fuse_operations ops = {};
    ops.init = do_init;
    ops.getattr = do_getattr;
    ops.opendir = do_opendir;
    ops.readdir = do_readdir;
    ops.releasedir = do_releasedir;
    ops.create = do_create;
    ops.open = do_open;
    ops.read = do_read;
    ops.write = do_write;
    ops.truncate = do_truncate;
    ops.fallocate = do_fallocate;
    // Flush stores the changes waiting in a file's next version, so that a
    // close returns with them stored; read-only opens tell the kernel not to
    // ask (see attachOpened).
    ops.flush = do_flush;
    ops.fsync = do_fsync;
    ops.release = do_release;
    ops.unlink = do_unlink;
    ops.rmdir = do_rmdir;
    ops.mkdir = do_mkdir;
    ops.rename = do_rename;
    ops.utimens = do_utimens;
    ops.chmod = do_chmod;
    ops.chown = do_chown;
    ops.statfs = do_statfs;
    ops.symlink = do_symlink;
    ops.link = do_link;
    ops.mknod = do_mknod;
    return ops;
}

// Mount option text: commas and backslashes would split or escape options.
std::string optionText(std::string text)
{
    for (char &c : text) {
        if (c == ',' || c == '\\' || c == '=' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    return text;
}

// The client kills a daemon that has not ended 2000 ms after it asked;
// the stop keeps well inside that, also on a busy machine.
constexpr std::chrono::milliseconds kFlushWait(250);
constexpr std::chrono::milliseconds kServeWait(350);
constexpr std::chrono::milliseconds kQuiet(20);

// Writes back what the kernel holds dirty (shared mappings above all) while
// the loop still serves; waits at most the given time.
void flushMount(const std::string &path, std::chrono::milliseconds wait)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([path, done] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
        done->set_value();
    }).detach();
    finished.wait_for(wait);
}

// Flushes and unmounts normally. A mount in use (an open file, a working
// folder) refuses that, and waiting would not change it: it is detached at
// once, served on until nothing more comes (the write-back of mapped pages
// reaches us after the flush has returned) or the time is up, and then its
// loop is ended, so that a drive in use cannot hold the daemon up.
void takeDown(const std::string &path, long connection, const std::shared_ptr<FuseDriver::Loop> &loop)
{
    const auto start = std::chrono::steady_clock::now();
    flushMount(path, kFlushWait);
    if (MountPoint::unmount(path))
        return;
    LOG_WARN("Drive in use, detaching it");
    // The loop notices the exit only with its next request, and a detached
    // mount in use outlives the detach: hold the root to send that request.
    const int root = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    MountPoint::detach(path);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(loop->mutex);
            if (!loop->requests || loop->requests->quietFor(kQuiet))
                break;
        }
        if (std::chrono::steady_clock::now() - start >= kServeWait)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        std::lock_guard<std::mutex> lock(loop->mutex);
        if (loop->fuse)
            fuse_exit(loop->fuse);
    }
    MountPoint::abortConnection(connection);
    if (root >= 0) {
        struct statfs st;
        ::fstatfs(root, &st);
        ::close(root);
    }
}

} // namespace

FuseDriver::FuseDriver(const Config *config, const EncryptorFactory *factory)
    : Driver(config, factory)
    , impl(std::make_unique<FuseDriverImpl>(this))
{
}

FuseDriver::~FuseDriver() = default;

int FuseDriver::exec()
{
    const std::string &mount = m_config->mount;
    if (MountPoint::isStale(mount)) {
        LOG_WARN("Clearing stale mount at {}", mount);
        MountPoint::detach(mount);
    }
    if (::mkdir(mount.c_str(), 0777) != 0 && errno != EEXIST) {
        LOG_FATAL("Unable to create mount directory: {}", errno);
        return api::MOUNT_FOLDER_ERROR;
    }
    struct stat st;
    if (::stat(mount.c_str(), &st) != 0) {
        LOG_FATAL("Unable to set mount directory attributes: {}", errno);
        return api::MOUNT_FOLDER_ERROR;
    }
    if (!S_ISDIR(st.st_mode)) {
        LOG_FATAL("Unable to set mount directory attributes: {}", ENOTDIR);
        return api::MOUNT_FOLDER_ERROR;
    }
    char resolved[PATH_MAX];
    if (!::realpath(mount.c_str(), resolved)) {
        LOG_FATAL("Unable to set mount directory attributes: {}", errno);
        return api::MOUNT_FOLDER_ERROR;
    }

    impl->attachStorage();

    // Existence only: without access rights the setuid helper opens it.
    if (::stat("/dev/fuse", &st) != 0 || !S_ISCHR(st.st_mode)) {
        LOG_FATAL("FUSE device not available: {}", errno);
        return api::DRIVER_INSTALL_ERROR;
    }
    if (fuse_version() < 312) {
        LOG_FATAL("FUSE library version {} too old", fuse_version());
        return api::DRIVER_VERSION_ERROR;
    }

    const VolumeInformation volume = impl->getVolumeInformation();
    const std::string name = optionText(volume.name.empty() ? std::string("encrypted") : volume.name);
    std::string options = "fsname=" + name + ",subtype=encrypted,default_permissions";
    std::vector<std::string> argv = {"encrypted", "-o", options};
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    fuse_args fargs = FUSE_ARGS_INIT(static_cast<int>(args.size()), args.data());
    const fuse_operations ops = makeOperations();

    struct fuse *f = fuse_new(&fargs, &ops, sizeof ops, this);
    fuse_opt_free_args(&fargs);
    if (!f) {
        LOG_FATAL("Unable to start the file system");
        return api::DRIVER_START_ERROR;
    }
    if (fuse_mount(f, resolved) != 0) {
        fuse_destroy(f);
        LOG_INFO("FUSE main result {}", -5);
        return api::MOUNT_ERROR;
    }
    // Before the kernel's first request is answered, which caps it by our
    // offer. Only root may raise it; others read with the default.
    if (!MountPoint::setReadAhead(resolved, kReadAheadKiB))
        LOG_DEBUG("Read-ahead of the drive left at the kernel's default");
    if (!RequestKind::install(fuse_get_session(f)))
        LOG_ERROR("Unable to watch request kinds; removing open files keeps their storage");
    {
        std::lock_guard<std::mutex> lock(m_loop->mutex);
        m_loop->fuse = f;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fuse = f;
        m_mountPath = resolved;
        m_connection = MountPoint::connectionId(m_mountPath);
        if (m_unmountRequested)
            detachLocked();
    }

    RequestLoop requests(fuse_get_session(f), 16);
    {
        std::lock_guard<std::mutex> lock(m_loop->mutex);
        m_loop->requests = &requests;
    }
    const int result = requests.run();
    LOG_INFO("FUSE main result {}", result);
    OpenNodes::forget(fuse_session_fd(fuse_get_session(f)));

    {
        std::lock_guard<std::mutex> lock(m_loop->mutex);
        m_loop->fuse = nullptr;
        m_loop->requests = nullptr;
    }
    bool detached;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fuse = nullptr;
        detached = m_detached;
    }
    // After our own detach the library's unmount would only fail loudly;
    // destroying the session closes the device all the same.
    if (!detached || MountPoint::connectionId(m_mountPath) >= 0)
        fuse_unmount(f);
    fuse_destroy(f);
    notifyUnmounted();
    return result == 0 ? api::STOPPED : api::DRIVER_ERROR;
}

void FuseDriver::detachLocked()
{
    if (!m_fuse || m_detached)
        return;
    m_detached = true;
    // On a thread of its own: the caller may be the mount notification
    // itself, which the kernel waits for before it serves any request.
    std::thread(takeDown, m_mountPath, m_connection, m_loop).detach();
}

void FuseDriver::unmount()
{
    setStopping();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unmountRequested = true;
    detachLocked();
}

} // namespace orbelin::daemon
