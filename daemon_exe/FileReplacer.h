#pragma once

#include <memory>

namespace orbelin::daemon {

class BackingFile;

// Makes the next version of a storage file beside it and puts it in its
// place, so that a content change never reuses the keystream of stored
// bytes: the next version has a nonce of its own.
class FileReplacer
{
public:
    virtual ~FileReplacer() = default;
    // An empty storage file that no one else can see, on the same file
    // system as current.
    virtual std::unique_ptr<BackingFile> create(BackingFile &current) = 0;
    // Makes next (complete) the content of current's name, if it still has
    // one, in one step: a crash leaves the one or the other whole. From then
    // on current reads and writes the new content. Durable: the new name is
    // on disk when it returns (else it may still be the old one after a
    // crash).
    virtual void replace(BackingFile &current, BackingFile &next, bool durable) = 0;
};

} // namespace orbelin::daemon
