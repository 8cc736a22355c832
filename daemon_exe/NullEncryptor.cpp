#include "NullEncryptor.h"

#include <stdexcept>

namespace orbelin::daemon {

void NullEncryptor::crypt(const unsigned char *, std::uint64_t, std::uint64_t, unsigned char *)
{
    throw std::runtime_error("Unable to encrypt data - encryptor not set up");
}

} // namespace orbelin::daemon
