#pragma once

#include "CtrEncryptor.h"

namespace orbelin::daemon {

// Serves a file whose header could not be read or made: every crypt fails.
class NullEncryptor : public CtrEncryptor
{
public:
    void crypt(const unsigned char *input, std::uint64_t offset, std::uint64_t length,
               unsigned char *output) override;
    std::unique_ptr<CtrEncryptor> clone() const override;
};

} // namespace orbelin::daemon
