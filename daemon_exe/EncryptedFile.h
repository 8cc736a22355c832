#pragma once

#include "ReadWriteLock.h"
#include "VirtualFile.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace orbelin::daemon {

class BackingFile;
class CtrEncryptor;
class EncryptorFactory;

// A storage file seen as plain content: 8-byte nonce, then the counter-mode
// ciphertext, exactly as long as the content. Reads of the file run beside
// one another; every other operation runs alone.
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
    void flush() override;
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
    std::uint64_t writeLocked(const unsigned char *buffer, std::uint64_t count, std::uint64_t offset);
    void growTo(std::uint64_t from, std::uint64_t to);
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
    ReadWriteLock m_mutex;
    std::vector<unsigned char> m_scratch;
    std::mutex m_readCiphersMutex;
    std::vector<std::unique_ptr<CtrEncryptor>> m_readCiphers;
};

} // namespace orbelin::daemon
