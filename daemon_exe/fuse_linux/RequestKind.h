#pragma once

struct fuse_session;
struct iovec;

namespace orbelin::daemon {

// Remembers on each worker thread which kernel request it is serving, read
// from the request's header as it arrives. The file-system library renames
// a file that is removed while open to a hidden name of its own; only this
// tells that rename apart from a caller's rename to the same kind of name.
// Replies pass through it too, for what the library does not let us say.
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
    // Lets the kernel keep the listing of a folder this thread has just
    // opened, in the reply about to be sent (for tests too).
    static void adjustReply(struct iovec *iov, int count);
};

} // namespace orbelin::daemon
