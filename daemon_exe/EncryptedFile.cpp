#include "EncryptedFile.h"

#include "BackingFile.h"
#include "CtrEncryptor.h"
#include "EncryptorFactory.h"
#include "Log.h"

#include <algorithm>
#include <cstring>

namespace orbelin::daemon {

namespace {
constexpr std::uint64_t kChunk = 65536;
}

EncryptedFile::EncryptedFile(const EncryptorFactory &factory, std::unique_ptr<BackingFile> file)
    : backing(std::move(file))
    , headerSize(factory.headerSize())
    , m_scratch(kChunk)
{
    encryptor = factory.buildEncryptor(*backing);
}

EncryptedFile::~EncryptedFile()
{
    encryptor.reset();
    backing.reset();
}

std::uint64_t EncryptedFile::plainSize()
{
    const std::uint64_t s = backing->size();
    return s >= headerSize ? s - headerSize : 0;
}

std::uint64_t EncryptedFile::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return plainSize();
}

std::uint64_t EncryptedFile::read(void *buffer, std::uint64_t count, std::uint64_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *out = static_cast<unsigned char *>(buffer);
    std::uint64_t total = 0;
    while (count > 0) {
        const std::uint64_t chunk = std::min(kChunk, count);
        const std::uint64_t n = backing->read(m_scratch.data(), chunk, offset + headerSize);
        if (n == 0)
            break;
        encryptor->crypt(m_scratch.data(), offset, n, out);
        out += n;
        offset += n;
        total += n;
        count -= n;
    }
    return total;
}

std::uint64_t EncryptedFile::writeLocked(const unsigned char *in, std::uint64_t count, std::uint64_t offset)
{
    std::uint64_t total = 0;
    while (count > 0) {
        const std::uint64_t chunk = std::min(kChunk, count);
        encryptor->crypt(in, offset, chunk, m_scratch.data());
        const std::uint64_t n = backing->write(m_scratch.data(), chunk, offset + headerSize);
        in += n;
        offset += n;
        total += n;
        count -= n;
    }
    return total;
}

void EncryptedFile::fillZeros(std::uint64_t from, std::uint64_t to)
{
    // A gap must read back as zero bytes, so it is stored as encrypted zeros.
    static const std::vector<unsigned char> zeros(kChunk, 0);
    while (from < to) {
        const std::uint64_t chunk = std::min(kChunk, to - from);
        from += writeLocked(zeros.data(), chunk, from);
    }
}

std::uint64_t EncryptedFile::write(const void *buffer, std::uint64_t count, std::uint64_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (count > 0) {
        const std::uint64_t end = plainSize();
        if (offset > end)
            fillZeros(end, offset);
    }
    const std::uint64_t total = writeLocked(static_cast<const unsigned char *>(buffer), count, offset);
    LOG_VERB("Wrote {} bytes", total);
    return total;
}

void EncryptedFile::flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    backing->flush();
}

void EncryptedFile::truncate(std::uint64_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t end = plainSize();
    if (size > end) {
        fillZeros(end, size);
    } else {
        backing->truncate(size + headerSize);
    }
}

void EncryptedFile::extend(std::uint64_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t end = plainSize();
    if (size > end)
        fillZeros(end, size);
}

} // namespace orbelin::daemon
