#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orbelin::daemon {

class BackingFile;
class EncryptedFile;
class EncryptorFactory;
class VirtualFile;
struct Config;

struct DriverCallbacks
{
    std::function<void()> onMounted;
    std::function<void()> onUnmounted;
};

// Platform-neutral frame of the file-system driver: configuration, the key,
// the storage path rule and guarded access to open files.
class Driver
{
public:
    Driver(const Config *config, const EncryptorFactory *factory);
    virtual ~Driver() = default;

    // Mounts and serves until unmounted; returns a drive status code.
    virtual int exec();
    // Asks a running driver to unmount; never waits for the unmount to end.
    virtual void unmount();

    std::string toStoragePath(const std::string &path) const;
    std::unique_ptr<EncryptedFile> openFile(std::unique_ptr<BackingFile> backing) const;
    std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset, VirtualFile *file) const;
    std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset, VirtualFile *file) const;
    void flush(VirtualFile *file) const;
    std::uint64_t fileSize(VirtualFile *file) const;
    void closeFile(std::unique_ptr<EncryptedFile> file) const;
    std::uint32_t headerSize() const;

    void setCallbacks(DriverCallbacks callbacks);
    void notifyMounted();
    void notifyUnmounted();

    const Config &config() const { return *m_config; }
    // Files opened from here on and those open now give up long zero fills.
    void setStopping() { m_stopping.store(true); }

protected:
    const Config *m_config;
    const EncryptorFactory *m_factory;
    DriverCallbacks m_callbacks;
    std::atomic<bool> m_stopping{false};
};

} // namespace orbelin::daemon
