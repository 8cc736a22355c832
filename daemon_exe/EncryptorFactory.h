#pragma once

#include <cstdint>
#include <memory>

namespace orbelin::daemon {

class BackingFile;
class CtrEncryptor;
struct Config;

class EncryptorFactory
{
public:
    virtual ~EncryptorFactory() = default;
    // Reads or makes the file's nonce header; the caller owns the result.
    // Throws when the header can be neither read nor made.
    virtual std::unique_ptr<CtrEncryptor> buildEncryptor(BackingFile &file) const = 0;
    virtual std::uint32_t headerSize() const = 0;
};

// Value of one key character: "0"-"9" are 0-9, "a"-"f" and "A"-"F" are 0-5
// (stored files were made with this mapping); others throw.
int hexDigitValue(char c);

// Parses the config's key text and returns the drive's factory.
std::unique_ptr<EncryptorFactory> buildEncryptorFactory(const Config &config);

} // namespace orbelin::daemon
