#include "RequestKind.h"

#include "OpenNodes.h"

#include <fuse_lowlevel.h>
#include <linux/fuse.h>

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace orbelin::daemon {

namespace {

thread_local std::uint32_t t_opcode = 0;
thread_local std::uint64_t t_unique = 0;
thread_local std::string t_newName;
// Whether t_newName holds the new name of a rename request.
thread_local bool t_haveNewName = false;

ssize_t readRequest(int fd, void *buffer, size_t length, void *)
{
    const ssize_t n = ::read(fd, buffer, length);
    if (n > 0) {
        OpenNodes::noteRequest(fd, buffer, n);
        RequestKind::note(buffer, n);
    }
    return n;
}

ssize_t writeReply(int fd, struct iovec *iov, int count, void *)
{
    RequestKind::adjustReply(iov, count);
    OpenNodes::noteReply(fd, iov, count);
    return ::writev(fd, iov, count);
}

const char *lastName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

bool RequestKind::install(fuse_session *session)
{
    fuse_custom_io io = {};
    io.read = readRequest;
    io.writev = writeReply;
    return fuse_session_custom_io(session, &io, fuse_session_fd(session)) == 0;
}

void RequestKind::note(const void *request, long length)
{
    t_newName.clear();
    t_haveNewName = false;
    if (length < static_cast<long>(sizeof(fuse_in_header))) {
        t_opcode = 0;
        t_unique = 0;
        return;
    }
    const auto *header = static_cast<const fuse_in_header *>(request);
    t_opcode = header->opcode;
    t_unique = header->unique;
    std::size_t names = sizeof(fuse_in_header);
    if (t_opcode == FUSE_RENAME)
        names += sizeof(fuse_rename_in);
    else if (t_opcode == FUSE_RENAME2)
        names += sizeof(fuse_rename2_in);
    else
        return;
    // Old name, NUL, new name, NUL.
    const char *begin = static_cast<const char *>(request) + names;
    const char *end = static_cast<const char *>(request) + length;
    if (begin >= end)
        return;
    const auto *nul = static_cast<const char *>(std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)));
    if (!nul)
        return;
    const char *newName = nul + 1;
    const auto *last = static_cast<const char *>(std::memchr(newName, '\0', static_cast<std::size_t>(end - newName)));
    if (last) {
        t_newName.assign(newName, last);
        t_haveNewName = true;
    }
}

void RequestKind::adjustReply(struct iovec *iov, int count)
{
    // The library answers every open of a folder itself and passes on no
    // caching flag of ours. Listings may be kept all the same: the daemon is
    // the only writer of its storage, and the kernel drops a folder's kept
    // listing whenever that folder changes through the drive. Its entry
    // offsets are the storage's own, valid in any open of the folder, so a
    // listing that the kernel goes on with through another open is right.
    if (t_opcode != FUSE_OPENDIR || count != 2 || iov[0].iov_len != sizeof(fuse_out_header)
        || iov[1].iov_len != sizeof(fuse_open_out))
        return;
    const auto *header = static_cast<const fuse_out_header *>(iov[0].iov_base);
    if (header->error != 0 || header->unique != t_unique)
        return;
    static_cast<fuse_open_out *>(iov[1].iov_base)->open_flags |= FOPEN_CACHE_DIR | FOPEN_KEEP_CACHE;
}

bool RequestKind::isHiding(const char *to)
{
    if (t_opcode == FUSE_UNLINK)
        return true;
    if (t_opcode == FUSE_RENAME || t_opcode == FUSE_RENAME2)
        return to && t_haveNewName && t_newName != lastName(to);
    return false;
}

} // namespace orbelin::daemon
