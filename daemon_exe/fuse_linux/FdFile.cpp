#include "FdFile.h"

#include "SysCallError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orbelin::daemon {

namespace {
constexpr std::uint64_t kPiece = 100000;
}

FdFile::FdFile(int fd)
    : m_fd(fd)
{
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
        const ssize_t n = ::pread(m_fd, out + total, std::min(kPiece, count), static_cast<off_t>(offset + total));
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
            throw SysCallError("Write to file");
        }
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

} // namespace orbelin::daemon
