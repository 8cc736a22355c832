#pragma once

#include "core/KeychainWrapper.h"

#include <QString>

#include <functional>
#include <memory>

// Runs read-change-write operations on one credential-store value one after
// the other, process-wide. An operation that starts while another waits for
// its keychain job (the wait runs a local event loop, so other code can start
// one) is queued; it then sees the document the earlier one wrote, instead
// of both reading the old one and the later write dropping the other's change.
class CredentialStoreQueue
{
public:
    struct Change
    {
        bool write = false;
        QString text;
    };
    // Gets the current text (empty when there is none); may throw, and then
    // nothing is written.
    using Operation = std::function<Change(const QString &current)>;

    // Waits in a local event loop until the operation has run; rethrows its
    // failure (KeychainException, std::invalid_argument, std::runtime_error).
    static void run(const std::shared_ptr<KeychainWrapper> &wrapper, const QString &key, const Operation &operation);
};
