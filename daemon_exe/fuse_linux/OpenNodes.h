#pragma once

struct iovec;

namespace orbelin::daemon {

// The open files of the kernel's nodes, learnt from the replies to opens.
// The kernel asks for a file's attributes and changes them (fstat, fchmod)
// without naming an open of it; the file-system library then needs the
// file's path, which it has lost once the file was removed while open and
// its folder removed after it. Such a request is given a handle of the
// node's open file, with which the library needs no path.
class OpenNodes
{
public:
    // On a request just read from the device (may change the request).
    static void noteRequest(int device, void *request, long length);
    // On a reply about to be written to the device.
    static void noteReply(int device, const struct iovec *iov, int count);
    // Drops what is known of the session on that device.
    static void forget(int device);
};

} // namespace orbelin::daemon
