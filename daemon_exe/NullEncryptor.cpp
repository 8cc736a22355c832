/*
 * Throws on each crypt instead of passing bytes through unchanged, and its clones refuse in the
 * same way.
 */
#include "NullEncryptor.h"

#include <stdexcept>

namespace orbelin::daemon {

void NullEncryptor::crypt(const unsigned char *, std::uint64_t, std::uint64_t, unsigned char *)
{
    throw std::runtime_error("Unable to encrypt data - encryptor not set up");
}

std::unique_ptr<CtrEncryptor> NullEncryptor::clone() const
{
    return std::make_unique<NullEncryptor>();
}

} // namespace orbelin::daemon
