#include "FdFile.h"

#include "FileErrors.h"
#include "SysCallError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orbelin::daemon {

namespace {
constexpr std::uint64_t kPiece = 100000;
// One call per read; the kernel caps a single transfer just below 2 GiB.
constexpr std::uint64_t kLargestRead = std::uint64_t(1) << 30;
}

FdFile::FdFile(int fd)
    : m_fd(fd)
{
    // Reads of a drive file arrive as several large requests at once, out
    // of order; a wider read-ahead on the storage file keeps the disk ahead
    // of them. Random access is still told apart by the kernel.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FdFile::~FdFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::uint64_t FdFile::size()
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw SysCallError("Size of file");
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t FdFile::read(void *buffer, std::uint64_t count, std::uint64_t offset)
{
    auto *out = static_cast<char *>(buffer);
    std::uint64_t total = 0;
    while (count > 0) {
        const ssize_t n = ::pread(m_fd, out + total, std::min(kLargestRead, count), static_cast<off_t>(offset + total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SysCallError("Read from file");
        }
        if (n == 0)
            break;
        total += static_cast<std::uint64_t>(n);
        count -= static_cast<std::uint64_t>(n);
    }
    return total;
}

std::uint64_t FdFile::write(const void *buffer, std::uint64_t count, std::uint64_t offset)
{
    const auto *in = static_cast<const char *>(buffer);
    std::uint64_t total = 0;
    while (count > 0) {
        const ssize_t n = ::pwrite(m_fd, in + total, std::min(kPiece, count), static_cast<off_t>(offset + total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // What is written stays written and is reported as such.
            if (total > 0)
                break;
            throw SysCallError("Write to file");
        }
        if (n == 0)
            break;
        total += static_cast<std::uint64_t>(n);
        count -= static_cast<std::uint64_t>(n);
    }
    return total;
}

void FdFile::flush()
{
    ::fsync(m_fd);
}

void FdFile::truncate(std::uint64_t size)
{
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        throw SysCallError("Truncate file");
}

void FdFile::reserve(std::uint64_t offset, std::uint64_t length)
{
    int result;
    do {
        result = ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    if (errno == EOPNOTSUPP)
        throw OperationNotSupported("No space reservation on the storage file system");
    throw SysCallError("Reserve space");
}

std::uint64_t FdFile::freeSpace()
{
    struct statvfs st;
    if (::fstatvfs(m_fd, &st) != 0)
        throw SysCallError("Free space");
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

} // namespace orbelin::daemon
