#pragma once

#include "VirtualFile.h"

#include <memory>
#include <mutex>
#include <vector>

namespace orbelin::daemon {

class BackingFile;
class CtrEncryptor;
class EncryptorFactory;

// A storage file seen as plain content: 8-byte nonce, then the counter-mode
// ciphertext, exactly as long as the content. Operations are serialized.
class EncryptedFile : public VirtualFile
{
public:
    EncryptedFile(const EncryptorFactory &factory, std::unique_ptr<BackingFile> backing);
    ~EncryptedFile() override;

    std::uint64_t size() override;
    std::uint64_t read(void *buffer, std::uint64_t count, std::uint64_t offset) override;
    std::uint64_t write(const void *buffer, std::uint64_t count, std::uint64_t offset) override;
    void flush() override;
    void truncate(std::uint64_t size) override;
    // Grows the content with zero bytes to at least the given size; never
    // shrinks it.
    void extend(std::uint64_t size);

    std::unique_ptr<BackingFile> backing;
    std::unique_ptr<CtrEncryptor> encryptor;
    std::uint32_t headerSize;

private:
    std::uint64_t plainSize();
    std::uint64_t writeLocked(const unsigned char *buffer, std::uint64_t count, std::uint64_t offset);
    void fillZeros(std::uint64_t from, std::uint64_t to);

    std::mutex m_mutex;
    std::vector<unsigned char> m_scratch;
};

} // namespace orbelin::daemon
