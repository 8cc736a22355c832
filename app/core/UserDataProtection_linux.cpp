#include "core/UserDataProtection.h"

namespace {

// No older version of the client ran on Linux, so no value protected by it
// can exist here: every attempt fails and the value stays where it is.
class NoUserDataProtection : public UserDataProtection
{
public:
    bool unprotect(const QByteArray &, QByteArray *) override { return false; }
};

} // namespace

std::unique_ptr<UserDataProtection> UserDataProtection::create()
{
    return std::make_unique<NoUserDataProtection>();
}
