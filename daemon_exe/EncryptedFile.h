#pragma once

#include "ReadWriteLock.h"
#include "VirtualFile.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orbelin::daemon {

class BackingFile;
class CtrEncryptor;
class EncryptorFactory;
class FileReplacer;

// A storage file seen as plain content: 8-byte nonce, then the counter-mode
// ciphertext, exactly as long as the content. Reads of the file run beside
// one another; every other operation runs alone.
//
// A position of the content is stored once under a nonce. Appends and
// writes into never-written space go to the storage file itself; a change
// of stored bytes (an overwrite, a shrink, a refill) starts the next
// version: a storage file no one else sees, under a fresh nonce, which
// takes the changes and, at commit, the rest of the content, and then
// replaces the stored one whole.
class EncryptedFile : public VirtualFile
{
public:
    EncryptedFile(const EncryptorFactory &factory, std::unique_ptr<BackingFile> backing);
    ~EncryptedFile() override;

    std::uint64_t size() override;
    std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset) override;
    // May write fewer bytes than asked when the storage fills up; the plain
    // size then ends where the written bytes end.
    std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset) override;
    // Commits the next version, if any, and syncs the storage file.
    void flush() override;
    // Puts the next version, if any, in place of the stored one.
    void commit();
    // Where stored bytes are changed, the replacer makes and places the
    // next version; without one such changes fail with EIO.
    void setReplacer(FileReplacer *replacer) { m_replacer = replacer; }
    // Emptying the file gives it a fresh nonce: new content never reuses
    // the keystream of the old.
    void truncate(std::uint64_t size) override;
    // Grows the content with zero bytes to at least the given size; never
    // shrinks it.
    void extend(std::uint64_t size);
    // Writes at the end the content has when the write takes the lock.
    std::uint64_t append(const void *buffer, std::uint64_t count);
    // Reserves storage for a plain range without changing the size.
    void reserve(std::uint64_t offset, std::uint64_t length);
    // A long zero fill gives up, leaving the file as it was, once the flag
    // turns true (the drive is stopping).
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }

    std::unique_ptr<BackingFile> backing;
    std::unique_ptr<CtrEncryptor> encryptor;
    std::uint32_t headerSize;

private:
    std::uint64_t plainSize();
    std::uint64_t writeAt(const unsigned char *buffer, std::uint64_t count, std::uint64_t offset);
    // Encrypts into file (the stored one or the next version) with cipher.
    std::uint64_t writeLocked(BackingFile &file, CtrEncryptor &cipher, const unsigned char *buffer,
                              std::uint64_t count, std::uint64_t offset);
    std::uint64_t readFrom(BackingFile &file, CtrEncryptor &cipher, unsigned char *out, std::uint64_t count,
                           std::uint64_t offset);
    void growTo(BackingFile &file, CtrEncryptor &cipher, std::uint64_t from, std::uint64_t to);
    void truncateLocked(std::uint64_t size);
    void clipNext(std::uint64_t size);
    // The next version: started before stored bytes change.
    void startNext();
    void discardNext();
    // Durable: also the new name is synced (fsync), not only the content.
    void commitLocked(bool durable);
    void markInNext(std::uint64_t from, std::uint64_t to);
    // Whether [from, to) holds positions stored under the current nonce.
    bool touchesStored(std::uint64_t from, std::uint64_t to) const;
    // Stores the gaps that wait, as encrypted zeros.
    void storeGaps();
    // The plain range starting at offset (up to end) that has the same
    // source throughout: its end, and whether it is in the next version.
    std::pair<std::uint64_t, bool> runAt(std::uint64_t offset, std::uint64_t end) const;
    // Makes the encryptor from the header, writing a new nonce into an
    // empty file; a full disk leaves the header to the next write.
    void setUpEncryptor();
    void ensureHeader();
    // A header that can be neither read nor made: every read and write of
    // the content fails from then on.
    void refuseContent(const std::exception &e);
    void checkUsable() const;
    // A cipher state for one read, and back with it; states of an old nonce
    // are dropped while nothing reads.
    std::unique_ptr<CtrEncryptor> takeReadCipher();
    void returnReadCipher(std::unique_ptr<CtrEncryptor> cipher);
    void dropReadCiphers();

    const EncryptorFactory &m_factory;
    const std::atomic<bool> *m_cancel = nullptr;
    bool m_headerMissing = false;
    bool m_unusable = false;
    FileReplacer *m_replacer = nullptr;
    // Positions below this hold content under the current nonce, as far as
    // this open knows (all of the content at open).
    std::uint64_t m_written = 0;
    std::unique_ptr<BackingFile> m_next;
    std::unique_ptr<CtrEncryptor> m_nextCipher;
    std::uint64_t m_nextSize = 0;
    // Plain ranges [first, second) already in the next version; the rest
    // below m_nextSize is still read from the stored file.
    std::map<std::uint64_t, std::uint64_t> m_inNext;
    // Plain ranges of the stored file inside its size that hold nothing yet
    // (short gaps before a write past the end): read as zeros, stored at
    // the latest with the file's changes.
    std::map<std::uint64_t, std::uint64_t> m_gaps;
    ReadWriteLock m_mutex;
    std::vector<unsigned char> m_scratch;
    std::mutex m_readCiphersMutex;
    std::vector<std::unique_ptr<CtrEncryptor>> m_readCiphers;
};

} // namespace orbelin::daemon
