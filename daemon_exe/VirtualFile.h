#pragma once

#include <cstdint>

namespace orbelin::daemon {

// The plain view of one open drive file.
class VirtualFile
{
public:
    virtual ~VirtualFile() = default;
    virtual std::uint64_t size() = 0;
    virtual std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset) = 0;
    virtual std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset) = 0;
    virtual void flush() = 0;
    virtual void truncate(std::uint64_t size) = 0;
};

} // namespace orbelin::daemon
