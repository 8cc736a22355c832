/*
 * Serves BackingFile from a descriptor with positioned reads and writes, so that callers depend on
 * no shared file offset. Copying is deleted because two owners would close the same descriptor;
 * fd() only lends it, and the caller must not close it.
 */
#pragma once

#include "BackingFile.h"

namespace orbelin::daemon {

// A storage file on an open file descriptor (owned, closed on destruction).
class FdFile : public BackingFile
{
public:
    explicit FdFile(int fd);
    ~FdFile() override;
    FdFile(const FdFile &) = delete;
    FdFile &operator=(const FdFile &) = delete;

    std::uint64_t size() override;
    std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset) override;
    std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset) override;
    void flush() override;
    void truncate(std::uint64_t size) override;
    void reserve(std::uint64_t offset, std::uint64_t length) override;
    std::uint64_t freeSpace() override;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace orbelin::daemon
