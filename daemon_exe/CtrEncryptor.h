#pragma once

#include <cstdint>
#include <memory>

namespace orbelin::daemon {

// Counter-mode transform of one storage file's content; encrypts and
// decrypts alike. Input and output may be the same buffer.
class CtrEncryptor
{
public:
    virtual ~CtrEncryptor() = default;
    virtual void crypt(const unsigned char *input, std::uint64_t offset, std::uint64_t length,
                       unsigned char *output) = 0;
    // A state of its own for the same file (key and nonce), so that another
    // thread can work on the file beside this one.
    virtual std::unique_ptr<CtrEncryptor> clone() const = 0;
};

} // namespace orbelin::daemon
