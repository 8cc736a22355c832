/*
 * Supplies what a platform driver shares: storage paths, file opening, null-checked file access
 * and mount notifications. The base exec and unmount do nothing and are there to be overridden.
 * Opened files keep a pointer to the stopping flag and a reference to the factory, so both the
 * driver and the factory must outlive them.
 */
#include "Driver.h"

#include "BackingFile.h"
#include "Config.h"
#include "EncryptedFile.h"
#include "EncryptorFactory.h"

#include <stdexcept>

namespace orbelin::daemon {

Driver::Driver(const Config *config, const EncryptorFactory *factory)
    : m_config(config)
    , m_factory(factory)
{
}

int Driver::exec()
{
    return 0;
}

void Driver::unmount()
{
}

// Joins without doubling the slash: with storage "/data", both "/a" and "a" give "/data/a", and an
// empty path gives "/data/".
std::string Driver::toStoragePath(const std::string &path) const
{
    if (!path.empty() && path[0] == '/')
        return m_config->storage + path;
    return m_config->storage + "/" + path;
}

std::unique_ptr<EncryptedFile> Driver::openFile(std::unique_ptr<BackingFile> backing) const
{
    auto file = std::make_unique<EncryptedFile>(*m_factory, std::move(backing));
    // Lets setStopping() interrupt a long zero fill, which then fails with EINTR and restores the
    // old size.
    file->setCancelFlag(&m_stopping);
    return file;
}

std::uint64_t Driver::read(void *buffer, std::uint64_t count, std::uint64_t offset, VirtualFile *file) const
{
    if (!file)
        throw std::runtime_error("Invalid handle while reading");
    return file->read(buffer, count, offset);
}

std::uint64_t Driver::write(const void *buffer, std::uint64_t count, std::uint64_t offset, VirtualFile *file) const
{
    if (!file)
        throw std::runtime_error("Invalid handle while writing");
    return file->write(buffer, count, offset);
}

void Driver::flush(VirtualFile *file) const
{
    if (!file)
        throw std::runtime_error("Invalid handle while flushing");
    file->flush();
}

std::uint64_t Driver::fileSize(VirtualFile *file) const
{
    if (!file)
        throw std::runtime_error("Invalid handle while getting file size");
    return file->size();
}

// Destroying the file commits pending changes, but a failure there is only logged. A caller that
// must learn of it has to flush first.
void Driver::closeFile(std::unique_ptr<EncryptedFile> file) const
{
    file.reset();
}

std::uint32_t Driver::headerSize() const
{
    return m_factory->headerSize();
}

// Set these before exec(), as the notify methods read them without a lock.
void Driver::setCallbacks(DriverCallbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

void Driver::notifyMounted()
{
    if (m_callbacks.onMounted)
        m_callbacks.onMounted();
}

void Driver::notifyUnmounted()
{
    if (m_callbacks.onUnmounted)
        m_callbacks.onUnmounted();
}

} // namespace orbelin::daemon
