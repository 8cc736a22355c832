#include "EncryptedFile.h"

#include "BackingFile.h"
#include "CtrEncryptor.h"
#include "EncryptorFactory.h"
#include "FileErrors.h"
#include "FileReplacer.h"
#include "Log.h"
#include "NullEncryptor.h"
#include "SysCallError.h"

#include <openssl/crypto.h>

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
constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
// Gaps up to this size (and this much of them per file) are stored when the
// file's changes are, not when they open: a write that fills one before
// then writes where nothing was stored and needs no next version.
constexpr std::uint64_t kDeferredGap = 1 << 20;
constexpr std::uint64_t kDeferredGaps = 16 << 20;

using Ranges = std::map<std::uint64_t, std::uint64_t>;

void addRange(Ranges &ranges, std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return;
    // Joins every range that touches [from, to).
    auto it = ranges.upper_bound(from);
    if (it != ranges.begin() && std::prev(it)->second >= from)
        --it;
    while (it != ranges.end() && it->first <= to) {
        from = std::min(from, it->first);
        to = std::max(to, it->second);
        it = ranges.erase(it);
    }
    ranges.emplace(from, to);
}

void removeRange(Ranges &ranges, std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return;
    auto it = ranges.upper_bound(from);
    if (it != ranges.begin())
        --it;
    while (it != ranges.end() && it->first < to) {
        const std::uint64_t a = it->first;
        const std::uint64_t b = it->second;
        if (b <= from) {
            ++it;
            continue;
        }
        it = ranges.erase(it);
        if (a < from)
            ranges.emplace(a, from);
        if (b > to)
            it = ranges.emplace(to, b).first;
    }
}

std::uint64_t totalOf(const Ranges &ranges)
{
    std::uint64_t total = 0;
    for (const auto &r : ranges)
        total += r.second - r.first;
    return total;
}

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
    // The last open's changes, if nothing committed them yet.
    if (m_next || !m_gaps.empty()) {
        try {
            commitLocked(false);
        } catch (const std::exception &e) {
            LOG_ERROR("Unable to store the changed file: {}", e.what());
        }
    }
    m_next.reset();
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
        m_written = plainSize();
    } catch (const SysCallError &e) {
        if (isSpaceError(e.errorCode)) {
            LOG_WARN("No space for the file header: {}", e.what());
            encryptor.reset();
            m_headerMissing = true;
            m_written = 0;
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
    m_written = plainSize();
}

std::uint64_t EncryptedFile::plainSize()
{
    if (m_next)
        return m_nextSize;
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

std::uint64_t EncryptedFile::readFrom(BackingFile &file, CtrEncryptor &cipher, unsigned char *out,
                                      std::uint64_t count, std::uint64_t offset)
{
    std::uint64_t total = 0;
    while (count > 0) {
        const std::uint64_t piece = std::min(kReadPiece, count);
        const std::uint64_t n = file.read(out, piece, offset + headerSize);
        if (n == 0)
            break;
        cipher.crypt(out, offset, n, out);
        out += n;
        offset += n;
        total += n;
        count -= n;
        // Short only at the end of the file.
        if (n < piece)
            break;
    }
    return total;
}

std::pair<std::uint64_t, bool> EncryptedFile::runAt(std::uint64_t offset, std::uint64_t end) const
{
    auto it = m_inNext.upper_bound(offset);
    if (it != m_inNext.begin()) {
        auto before = std::prev(it);
        if (before->second > offset)
            return {std::min(end, before->second), true};
    }
    return {it == m_inNext.end() ? end : std::min(end, it->first), false};
}

std::uint64_t EncryptedFile::read(void *buffer, std::uint64_t count, std::uint64_t offset)
{
    // Writers wait for the reads, so the nonce stays for this one's length.
    std::shared_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    if (m_headerMissing || count == 0)
        return 0;
    auto *out = static_cast<unsigned char *>(buffer);
    std::unique_ptr<CtrEncryptor> cipher = takeReadCipher();
    if (!m_next) {
        const std::uint64_t total = readFrom(*backing, *cipher, out, count, offset);
        returnReadCipher(std::move(cipher));
        // Gaps not stored yet hold no ciphertext.
        auto gap = m_gaps.upper_bound(offset);
        if (gap != m_gaps.begin())
            --gap;
        for (; gap != m_gaps.end() && gap->first < offset + total; ++gap) {
            const std::uint64_t from = std::max(gap->first, offset);
            const std::uint64_t to = std::min(gap->second, offset + total);
            if (from < to)
                std::memset(out + (from - offset), 0, to - from);
        }
        return total;
    }
    // Changed ranges from the next version, the rest from the stored file.
    std::unique_ptr<CtrEncryptor> nextCipher = m_nextCipher->clone();
    const std::uint64_t end = offset < m_nextSize ? offset + std::min(count, m_nextSize - offset) : offset;
    std::uint64_t total = 0;
    while (offset < end) {
        const auto run = runAt(offset, end);
        const std::uint64_t want = run.first - offset;
        const std::uint64_t n = run.second ? readFrom(*m_next, *nextCipher, out, want, offset)
                                           : readFrom(*backing, *cipher, out, want, offset);
        total += n;
        if (n < want)
            break;
        out += n;
        offset += n;
    }
    returnReadCipher(std::move(cipher));
    return total;
}

std::uint64_t EncryptedFile::writeLocked(BackingFile &file, CtrEncryptor &cipher, const unsigned char *in,
                                         std::uint64_t count, std::uint64_t offset)
{
    std::uint64_t total = 0;
    while (count > 0) {
        const std::uint64_t chunk = std::min(kChunk, count);
        cipher.crypt(in, offset, chunk, m_scratch.data());
        std::uint64_t n;
        try {
            n = file.write(m_scratch.data(), chunk, offset + headerSize);
        } catch (const SysCallError &) {
            if (total > 0)
                return total;
            throw;
        }
        in += n;
        offset += n;
        total += n;
        count -= n;
        if (&file == backing.get())
            m_written = std::max(m_written, offset);
        if (n < chunk)
            break;
    }
    return total;
}

void EncryptedFile::growTo(BackingFile &file, CtrEncryptor &cipher, std::uint64_t from, std::uint64_t to)
{
    // A gap must read back as zero bytes, so it is stored as encrypted zeros:
    // the storage must hold all of it. Refused before anything is written,
    // undone when it fails half-way, so that a far write cannot leave the
    // disk full.
    static const std::vector<unsigned char> zeros(kChunk, 0);
    if (to > kLargest - headerSize)
        throw SysCallError("File too large", EFBIG);
    const std::uint64_t start = from;
    const std::uint64_t need = to - from;
    try {
        bool reserved = true;
        try {
            file.reserve(from + headerSize, need);
        } catch (const OperationNotSupported &) {
            reserved = false;
            if (file.freeSpace() < need)
                throw SysCallError("Not enough space for the gap", ENOSPC);
        }
        // A short gap in reserved space can wait: it reads as zeros until
        // then, and what fills it meanwhile is no change of stored bytes.
        if (reserved && &file == backing.get() && need <= kDeferredGap
            && totalOf(m_gaps) + need <= kDeferredGaps) {
            file.truncate(to + headerSize);
            addRange(m_gaps, from, to);
            m_written = std::max(m_written, to);
            return;
        }
        while (from < to) {
            if (m_cancel && m_cancel->load(std::memory_order_relaxed))
                throw SysCallError("Drive stopping", EINTR);
            const std::uint64_t chunk = std::min(kChunk, to - from);
            const std::uint64_t n = writeLocked(file, cipher, zeros.data(), chunk, from);
            if (n < chunk)
                throw SysCallError("Write to file", ENOSPC);
            from += n;
        }
    } catch (...) {
        // Back to the old size, which also lets go of what was reserved.
        try {
            file.truncate(start + headerSize);
        } catch (const std::exception &e) {
            LOG_ERROR("Unable to restore the size: {}", e.what());
        }
        throw;
    }
    if (&file == m_next.get())
        markInNext(start, to);
}

void EncryptedFile::markInNext(std::uint64_t from, std::uint64_t to)
{
    addRange(m_inNext, from, to);
}

bool EncryptedFile::touchesStored(std::uint64_t from, std::uint64_t to) const
{
    to = std::min(to, m_written);
    if (from >= to)
        return false;
    // Stored below m_written, except in a gap not stored yet.
    auto it = m_gaps.upper_bound(from);
    if (it == m_gaps.begin())
        return true;
    --it;
    return !(it->first <= from && it->second >= to);
}

void EncryptedFile::storeGaps()
{
    static const std::vector<unsigned char> zeros(kChunk, 0);
    while (!m_gaps.empty()) {
        const auto gap = *m_gaps.begin();
        const std::uint64_t chunk = std::min(kChunk, gap.second - gap.first);
        if (writeLocked(*backing, *encryptor, zeros.data(), chunk, gap.first) != chunk)
            throw SysCallError("Write to file", ENOSPC);
        removeRange(m_gaps, gap.first, gap.first + chunk);
    }
}

void EncryptedFile::startNext()
{
    if (!m_replacer)
        throw SysCallError("No way to store changed bytes under a new nonce", EIO);
    // The next version copies what is stored, so all of it is.
    storeGaps();
    const std::uint64_t size = plainSize();
    std::unique_ptr<BackingFile> next = m_replacer->create(*backing);
    std::unique_ptr<CtrEncryptor> cipher = m_factory.buildEncryptor(*next);
    // Room for the whole content first: what a write is told went in must
    // not be lost to a full disk at commit.
    try {
        next->reserve(headerSize, size);
    } catch (const OperationNotSupported &) {
        if (next->freeSpace() < size)
            throw SysCallError("Not enough space for the changed file", ENOSPC);
    }
    m_next = std::move(next);
    m_nextCipher = std::move(cipher);
    m_nextSize = size;
    m_inNext.clear();
    LOG_DEBUG("Changing stored bytes under a new nonce");
}

void EncryptedFile::discardNext()
{
    m_next.reset();
    m_nextCipher.reset();
    m_inNext.clear();
    m_nextSize = 0;
}

void EncryptedFile::commitLocked(bool durable)
{
    if (!m_next) {
        storeGaps();
        return;
    }
    // The content that did not change, moved over to the new nonce.
    std::vector<unsigned char> buffer(kReadPiece);
    struct Wipe
    {
        std::vector<unsigned char> &bytes;
        ~Wipe() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    } wipe{buffer};
    std::uint64_t offset = 0;
    while (offset < m_nextSize) {
        const auto run = runAt(offset, m_nextSize);
        if (run.second) {
            offset = run.first;
            continue;
        }
        while (offset < run.first) {
            const std::uint64_t chunk = std::min(kReadPiece, run.first - offset);
            const std::uint64_t n = backing->read(buffer.data(), chunk, offset + headerSize);
            if (n != chunk)
                throw SysCallError("Stored file shorter than its content", EIO);
            encryptor->crypt(buffer.data(), offset, n, buffer.data());
            m_nextCipher->crypt(buffer.data(), offset, n, buffer.data());
            if (m_next->write(buffer.data(), n, offset + headerSize) != n)
                throw SysCallError("Write to file", ENOSPC);
            markInNext(offset, offset + n);
            offset += n;
        }
    }
    m_next->truncate(m_nextSize + headerSize);
    m_replacer->replace(*backing, *m_next, durable);
    dropReadCiphers();
    encryptor = std::move(m_nextCipher);
    m_written = m_nextSize;
    discardNext();
}

void EncryptedFile::commit()
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    commitLocked(false);
}

std::uint64_t EncryptedFile::writeAt(const unsigned char *in, std::uint64_t count, std::uint64_t offset)
{
    checkUsable();
    if (count == 0)
        return 0;
    ensureHeader();
    if (offset > kLargest - headerSize || count > kLargest - headerSize - offset)
        throw SysCallError("File too large", EFBIG);
    const std::uint64_t end = plainSize();
    // The write and the gap before it would store new bytes where this
    // nonce has stored some already.
    if (!m_next && touchesStored(std::min(offset, end), offset + count))
        startNext();
    BackingFile &file = m_next ? *m_next : *backing;
    CtrEncryptor &cipher = m_next ? *m_nextCipher : *encryptor;
    if (offset > end)
        growTo(file, cipher, end, offset);
    std::uint64_t n = 0;
    try {
        n = writeLocked(file, cipher, in, count, offset);
    } catch (...) {
        // Nothing of the data went in: the gap made for it goes too.
        if (offset > end) {
            try {
                if (m_next) {
                    clipNext(end);
                } else {
                    file.truncate(end + headerSize);
                    removeRange(m_gaps, end, offset);
                }
            } catch (const std::exception &e) {
                LOG_ERROR("Unable to restore the size: {}", e.what());
            }
        }
        throw;
    }
    if (m_next) {
        markInNext(offset, offset + n);
        m_nextSize = std::max(m_nextSize, offset + n);
    } else {
        removeRange(m_gaps, offset, offset + n);
    }
    return n;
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
    commitLocked(true);
    backing->flush();
}

void EncryptedFile::clipNext(std::uint64_t size)
{
    m_nextSize = size;
    m_inNext.erase(m_inNext.lower_bound(size), m_inNext.end());
    if (!m_inNext.empty() && std::prev(m_inNext.end())->second > size)
        std::prev(m_inNext.end())->second = size;
    m_next->truncate(size + headerSize);
}

void EncryptedFile::truncateLocked(std::uint64_t size)
{
    // The next version only: what lies beyond the new end goes.
    if (size < m_nextSize) {
        clipNext(size);
    } else if (size > m_nextSize) {
        growTo(*m_next, *m_nextCipher, m_nextSize, size);
        m_nextSize = size;
    }
}

void EncryptedFile::truncate(std::uint64_t size)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    if (size == 0) {
        // Content first, then the new nonce: a crash in between leaves an
        // empty file, never old ciphertext under a new nonce.
        discardNext();
        m_gaps.clear();
        backing->truncate(0);
        encryptor.reset();
        setUpEncryptor();
        return;
    }
    ensureHeader();
    const std::uint64_t end = plainSize();
    if (size == end)
        return;
    // A shrink stores nothing, but the positions it frees were used by
    // this nonce: growing again, or a later open, would use them twice.
    if (!m_next && size < end)
        removeRange(m_gaps, size, end);
    if (!m_next && (size < end || touchesStored(end, size)))
        startNext();
    if (m_next)
        truncateLocked(size);
    else
        growTo(*backing, *encryptor, end, size);
}

void EncryptedFile::extend(std::uint64_t size)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    ensureHeader();
    const std::uint64_t end = plainSize();
    if (size <= end)
        return;
    if (!m_next && touchesStored(end, size))
        startNext();
    if (m_next)
        truncateLocked(size);
    else
        growTo(*backing, *encryptor, end, size);
}

void EncryptedFile::reserve(std::uint64_t offset, std::uint64_t length)
{
    std::unique_lock<ReadWriteLock> lock(m_mutex);
    checkUsable();
    ensureHeader();
    if (offset > kLargest - headerSize || length > kLargest - headerSize - offset)
        throw SysCallError("File too large", EFBIG);
    (m_next ? *m_next : *backing).reserve(offset + headerSize, length);
}

} // namespace orbelin::daemon
