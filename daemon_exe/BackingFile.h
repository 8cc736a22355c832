#pragma once

#include "FileErrors.h"

#include <cstdint>
#include <limits>

namespace orbelin::daemon {

// The raw storage file. Failures throw SysCallError.
class BackingFile
{
public:
    virtual ~BackingFile() = default;
    virtual std::uint64_t size() = 0;
    virtual std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset) = 0;
    // Returns fewer bytes than asked when the storage stopped part-way;
    // throws only when nothing was written.
    virtual std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset) = 0;
    virtual void flush() = 0;
    virtual void truncate(std::uint64_t size) = 0;
    // Reserves storage for the range without changing the size; throws
    // OperationNotSupported where the file system cannot reserve.
    virtual void reserve(std::uint64_t, std::uint64_t) { throw OperationNotSupported("No space reservation"); }
    // Bytes the file system has free for this file.
    virtual std::uint64_t freeSpace() { return std::numeric_limits<std::uint64_t>::max(); }
};

} // namespace orbelin::daemon
