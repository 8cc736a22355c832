#pragma once

struct fuse_session;

namespace orbelin::daemon {

// Remembers on each worker thread which kernel request it is serving, read
// from the request's header as it arrives. The file-system library renames
// a file that is removed while open to a hidden name of its own; only this
// tells that rename apart from a caller's rename to the same kind of name.
class RequestKind
{
public:
    // Reads the session's requests through a hook; call once it is mounted.
    static bool install(fuse_session *session);
    // Whether a rename to `to` on this thread is the library hiding an open
    // file: inside an unlink, or inside a rename whose target it is not.
    static bool isHiding(const char *to);
    // Takes the request kind from a request just read (for tests too).
    static void note(const void *request, long length);
};

} // namespace orbelin::daemon
