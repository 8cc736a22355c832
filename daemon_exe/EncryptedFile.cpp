#include "EncryptedFile.h"

#include "BackingFile.h"
#include "CtrEncryptor.h"
#include "EncryptorFactory.h"
#include "FileErrors.h"
#include "Log.h"
#include "NullEncryptor.h"
#include "SysCallError.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <shared_mutex>

namespace orbelin::daemon {

namespace {
constexpr std::uint64_t kChunk = 65536;
// Read from the storage straight into the caller's buffer, in one call for
// a whole request of the kernel (at most 1 MiB), and decrypted in place.
constexpr std::uint64_t kReadPiece = 1 << 20;

bool isSpaceError(int code)
{
    return code == ENOSPC || code == EDQUOT;
}
} // namespace

EncryptedFile::EncryptedFile(const EncryptorFactory &factory, std::unique_ptr<BackingFile> file)
    : backing(std::move(file))
    , headerSize(factory.headerSize())
    , m_factory(factory)
    , m_scratch(kChunk)
{
    setUpEncryptor();
}

EncryptedFile::~EncryptedFile()
{
    encryptor.reset();
    backing.reset();
}

void EncryptedFile::setUpEncryptor()
{
    dropReadCiphers();
    try {
        encryptor = m_factory.buildEncryptor(*backing);
        m_headerMissing = false;
        m_unusable = false;
    } catch (const SysCallError &e) {
        if (isSpaceError(e.errorCode)) {
            LOG_WARN("No space for the file header: {}", e.what());
            encryptor.reset();
            m_headerMissing = true;
            return;
        }
        refuseContent(e);
    } catch (const std::runtime_error &e) {
        refuseContent(e);
    }
}

void EncryptedFile::refuseContent(const std::exception &e)
{
    // The open stands, so that the file can still be removed or renamed;
    // its content is neither read nor written.
    LOG_INFO("No access to file: {}", e.what());
    encryptor = std::make_unique<NullEncryptor>();
    m_headerMissing = false;
    m_unusable = true;
}

void EncryptedFile::checkUsable() const
{
    if (m_unusable)
        throw SysCallError("Unable to encrypt data - encryptor not set up", EIO);
}

void EncryptedFile::ensureHeader()
{
    if (!m_headerMissing)
        return;
    dropReadCiphers();
    encryptor = m_factory.buildEncryptor(*backing);
    m_headerMissing = false;
}

std::uint64_t EncryptedFile::plainSize()
{
    const std::uint64_t s = backing->size();
    return s >= headerSize ? s - headerSize : 0;
}

std::uint64_t EncryptedFile::size()
{
    std::shared_lock<ReadWriteLock> lock(m_mutex);
    return plainSize();
}

std::unique_ptr<CtrEncryptor> EncryptedFile::takeReadCipher()
{
    std::lock_guard<std::mutex> lock(m_readCiphersMutex);
    if (m_readCiphers.empty())
        return encryptor->clone();
    auto cipher = std::move(m_readCiphers.back());
    m_readCiphers.pop_back();
    return cipher;
}

void EncryptedFile::returnReadCipher(std::unique_ptr<CtrEncryptor> cipher)
{
    std::lock_guard<std::mutex> lock(m_readCiphersMutex);
    m_readCiphers.push_back(std::move(cipher));
}

void EncryptedFile::dropReadCiphers()
{
    std::lock_guard<std::mutex> lock(m_readCiphersMutex);
    m_readCiphers.clear();
}

std::uint64_t EncryptedFile::read(void *buffer, std::uint64_t count, std::uint64_t offset)
{
    // Writers wait for the reads, so the nonce stays for this one's length.
    std::shared_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    if (m_headerMissing || count == 0)
        return 0;
    std::unique_ptr<CtrEncryptor> cipher = takeReadCipher();
    auto *out = static_cast<unsigned char *>(buffer);
    std::uint64_t total = 0;
    while (count > 0) {
        const std::uint64_t piece = std::min(kReadPiece, count);
        const std::uint64_t n = backing->read(out, piece, offset + headerSize);
        if (n == 0)
            break;
        cipher->crypt(out, offset, n, out);
        out += n;
        offset += n;
        total += n;
        count -= n;
        // Short only at the end of the file.
        if (n < piece)
            break;
    }
    returnReadCipher(std::move(cipher));
    return total;
}

std::uint64_t EncryptedFile::writeLocked(const unsigned char *in, std::uint64_t count, std::uint64_t offset)
{
    std::uint64_t total = 0;
    while (count > 0) {
        const std::uint64_t chunk = std::min(kChunk, count);
        encryptor->crypt(in, offset, chunk, m_scratch.data());
        std::uint64_t n;
        try {
            n = backing->write(m_scratch.data(), chunk, offset + headerSize);
        } catch (const SysCallError &) {
            if (total > 0)
                return total;
            throw;
        }
        in += n;
        offset += n;
        total += n;
        count -= n;
        if (n < chunk)
            break;
    }
    return total;
}

void EncryptedFile::growTo(std::uint64_t from, std::uint64_t to)
{
    // A gap must read back as zero bytes, so it is stored as encrypted zeros:
    // the storage must hold all of it. Refused before anything is written,
    // undone when it fails half-way, so that a far write cannot leave the
    // disk full.
    static const std::vector<unsigned char> zeros(kChunk, 0);
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (to > kLargest - headerSize)
        throw SysCallError("File too large", EFBIG);
    const std::uint64_t need = to - from;
    try {
        try {
            backing->reserve(from + headerSize, need);
        } catch (const OperationNotSupported &) {
            if (backing->freeSpace() < need)
                throw SysCallError("Not enough space for the gap", ENOSPC);
        }
        while (from < to) {
            if (m_cancel && m_cancel->load(std::memory_order_relaxed))
                throw SysCallError("Drive stopping", EINTR);
            const std::uint64_t chunk = std::min(kChunk, to - from);
            const std::uint64_t n = writeLocked(zeros.data(), chunk, from);
            if (n < chunk)
                throw SysCallError("Write to file", ENOSPC);
            from += n;
        }
    } catch (...) {
        // Back to the old size, which also lets go of what was reserved.
        try {
            backing->truncate(to - need + headerSize);
        } catch (const std::exception &e) {
            LOG_ERROR("Unable to restore the size: {}", e.what());
        }
        throw;
    }
}

std::uint64_t EncryptedFile::writeAt(const unsigned char *in, std::uint64_t count, std::uint64_t offset)
{
    checkUsable();
    if (count == 0)
        return 0;
    ensureHeader();
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLargest - headerSize || count > kLargest - headerSize - offset)
        throw SysCallError("File too large", EFBIG);
    const std::uint64_t end = plainSize();
    if (offset > end)
        growTo(end, offset);
    try {
        return writeLocked(in, count, offset);
    } catch (...) {
        // Nothing of the data went in: the gap made for it goes too.
        if (offset > end) {
            try {
                backing->truncate(end + headerSize);
            } catch (const std::exception &e) {
                LOG_ERROR("Unable to restore the size: {}", e.what());
            }
        }
        throw;
    }
}

std::uint64_t EncryptedFile::write(const void *buffer, std::uint64_t count, std::uint64_t offset)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    const std::uint64_t total = writeAt(static_cast<const unsigned char *>(buffer), count, offset);
    LOG_VERB("Wrote {} bytes", total);
    return total;
}

std::uint64_t EncryptedFile::append(const void *buffer, std::uint64_t count)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    const std::uint64_t total = writeAt(static_cast<const unsigned char *>(buffer), count, plainSize());
    LOG_VERB("Wrote {} bytes", total);
    return total;
}

void EncryptedFile::flush()
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    backing->flush();
}

void EncryptedFile::truncate(std::uint64_t size)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    if (size == 0) {
        // Content first, then the new nonce: a crash in between leaves an
        // empty file, never old ciphertext under a new nonce.
        checkUsable();
        backing->truncate(0);
        encryptor.reset();
        setUpEncryptor();
        return;
    }
    checkUsable();
    ensureHeader();
    const std::uint64_t end = plainSize();
    if (size > end)
        growTo(end, size);
    else
        backing->truncate(size + headerSize);
}

void EncryptedFile::extend(std::uint64_t size)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    ensureHeader();
    const std::uint64_t end = plainSize();
    if (size > end)
        growTo(end, size);
}

void EncryptedFile::reserve(std::uint64_t offset, std::uint64_t length)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    ensureHeader();
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > kLargest - headerSize || length > kLargest - headerSize - offset)
        throw SysCallError("File too large", EFBIG);
    backing->reserve(offset + headerSize, length);
}

} // namespace orbelin::daemon
